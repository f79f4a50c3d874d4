/*
 * Chooses which stored credentials sign in to a forge and works out the API bases of self-hosted
 * servers. The default look-up lists the metadata, picks one entry and reveals only that secret.
 * The per-host route reveals each matching token that names a host, after which
 * `select_credentials_by_host` keeps one per host. Failures of the credential service show up as
 * missing credentials, not as errors.
 */
#include "forge/credentials.h"

#include <chrono>
#include <map>

#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"
#include "ostrel/formats/accounts.h"

namespace ostrel::gateway::forge {
namespace {

constexpr auto kCallLimit = std::chrono::seconds(10);

// No value means the service could not be asked; an empty vector means that it holds nothing.
std::optional<std::vector<v1::CredentialMetadata>> list_credentials(CredentialServiceClient* client) {
  if (!client) return std::nullopt;
  v1::ListCredentialsResponse reply;
  grpc::Status st = client->call([&](auto& stub) {
    // The context and its deadline are made inside the callback, since a gRPC client context
    // serves one call only; should the callback run again, it gets a fresh time limit.
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + kCallLimit);
    return stub.ListCredentials(&ctx, v1::ListCredentialsRequest{}, &reply);
  });
  if (!st.ok()) return std::nullopt;
  return std::vector<v1::CredentialMetadata>(reply.items().begin(), reply.items().end());
}

// A preferences file that cannot be read prefers no account: the first usable credential is
// taken, as for a host nobody chose an account for.
std::vector<formats::ForgeAccountPreference> preferences() {
  auto file = formats::load_forge_account_preferences();
  if (!file) return {};
  return std::move(file->accounts);
}

std::optional<RevealedCredential> reveal(CredentialServiceClient* client, const v1::CredentialMetadata& meta) {
  auto revealed = reveal_credential(client, meta.id());
  if (!revealed) return std::nullopt;
  revealed->meta = meta;  // the listing's description, as the look-up picked it
  return revealed;
}

}  // namespace

bool credential_matches(const v1::CredentialMetadata& meta, const std::string& provider) {
  // Only the stored service is normalised, so `provider` must already be in its normalised form or
  // nothing matches.
  return meta.kind() == 1 && normalize_provider_id(meta.service()) == provider;
}

std::optional<RevealedCredential> reveal_credential(CredentialServiceClient* client, const std::string& id) {
  if (!client) return std::nullopt;
  v1::RevealCredentialRequest request;
  request.set_id(id);
  v1::CredentialSecret reply;
  grpc::Status st = client->call([&](auto& stub) {
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + kCallLimit);
    return stub.RevealCredential(&ctx, request, &reply);
  });
  // A successful reply without a credential counts as a failure, so an empty secret is not passed
  // on as a real one.
  if (!st.ok() || !reply.has_credential()) return std::nullopt;
  return RevealedCredential{reply.credential(), reply.secret()};
}

std::optional<RevealedCredential> lookup_default_credential(CredentialServiceClient* client,
                                                            const std::string& provider,
                                                            const std::string& public_host) {
  auto listed = list_credentials(client);
  if (!listed) return std::nullopt;
  // `public_host` is compared as given and must therefore be normalised by the caller.
  auto usable = [&](const v1::CredentialMetadata& m) {
    if (!credential_matches(m, provider)) return false;
    std::string host = normalize_forge_host(m.host());
    return host.empty() || host == public_host;
  };
  std::vector<formats::ForgeAccountPreference> prefs = preferences();
  const std::string* preferred = formats::preferred_credential_for_provider(prefs, provider);
  const v1::CredentialMetadata* picked = nullptr;
  // A preference counts only if that credential is usable here. If the preferred one is bound to
  // git.example.com while the public host is github.com, it is passed over and the second loop
  // takes the first usable entry.
  if (preferred)
    for (const auto& m : *listed)
      if (m.id() == *preferred && usable(m)) {
        picked = &m;
        break;
      }
  if (!picked)
    for (const auto& m : *listed)
      if (usable(m)) {
        picked = &m;
        break;
      }
  if (!picked) return std::nullopt;
  // `picked` points into `listed`, which must stay alive until here. If this reveal fails, no
  // other credential is tried.
  return reveal(client, *picked);
}

std::vector<RevealedCredential> list_host_credentials(CredentialServiceClient* client, const std::string& provider) {
  std::vector<RevealedCredential> out;
  auto listed = list_credentials(client);
  if (!listed) return out;
  for (const auto& m : *listed) {
    // Tokens without a host are left to the default look-up. The test comes before the reveal, so
    // their secrets are not requested.
    if (!credential_matches(m, provider) || normalize_forge_host(m.host()).empty()) continue;
    if (auto r = reveal(client, m)) out.push_back(std::move(*r));
  }
  return out;
}

// Without a preference, entries for one host updated at 100, 200 and 200 leave the third, as equal
// times favour the later entry. If the first is preferred it stays, whatever the times; a
// preferred id missing from the list has no effect.
std::vector<HostCredential> select_credentials_by_host(const std::vector<RevealedCredential>& list) {
  std::vector<formats::ForgeAccountPreference> prefs = preferences();
  std::map<std::string, RevealedCredential> kept;
  for (const auto& c : list) {
    std::string host = normalize_forge_host(c.meta.host());
    if (host.empty()) continue;
    auto it = kept.find(host);
    if (it == kept.end()) {
      kept.emplace(host, c);
      continue;
    }
    const std::string* preferred = formats::preferred_credential_for_host(prefs, host);
    if (preferred && c.meta.id() == *preferred) it->second = c;
    else if (preferred && it->second.meta.id() == *preferred) continue;
    else if (c.meta.updated_at_unix() >= it->second.meta.updated_at_unix()) it->second = c;
  }
  std::vector<HostCredential> out;
  // The map yields the hosts in ascending order, so the result does not depend on the order of the
  // input hosts.
  for (auto& [host, c] : kept) out.push_back({host, std::move(c)});
  return out;
}

namespace {
std::optional<std::string> derive(const std::string& host, const char* public_host, const char* path) {
  std::string h = normalize_forge_host(host);
  if (h.empty() || h == public_host) return std::nullopt;
  return "https://" + h + path;
}
}  // namespace

std::optional<std::string> derive_github_api_base_for_host(const std::string& host) {
  return derive(host, "github.com", "/api/v3/");
}
std::optional<std::string> derive_gitlab_api_base_for_host(const std::string& host) {
  return derive(host, "gitlab.com", "/api/v4/");
}
std::optional<std::string> derive_gitea_api_base_for_host(const std::string& host) {
  return derive(host, "gitea.com", "/api/v1/");
}
std::optional<std::string> derive_azure_api_base_for_host(const std::string& host) {
  std::string h = normalize_forge_host(host);
  if (h.empty() || h == "dev.azure.com" || h == "ssh.dev.azure.com" || !h.ends_with(".visualstudio.com"))
    return std::nullopt;
  return "https://" + h + "/";
}

bool is_azure_devops_host(const std::string& h) {
  // The leading dot makes the suffix match whole labels, so "myvisualstudio.com" is no Azure host.
  // The argument is not normalised here.
  return h == "dev.azure.com" || h == "ssh.dev.azure.com" || h.ends_with(".visualstudio.com");
}

std::optional<std::string> derive_bitbucket_api_base_for_remote(const std::string& host,
                                                                const std::optional<std::string>& remote_url) {
  std::string h = normalize_forge_host(host);
  if (h.empty() || h == "bitbucket.org") return std::nullopt;
  std::string plain = "https://" + h + "/rest/api/latest/";
  if (!remote_url) return plain;
  auto split = split_remote_host_and_path(*remote_url);
  // A remote on another host says nothing about the paths of this server.
  if (!split || normalize_forge_host(split->host) != h) return plain;
  std::string_view path = split->path;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  while (path.ends_with(".git")) path.remove_suffix(4);
  std::vector<std::string> segments;
  size_t pos = 0;
  // The bound includes the size itself, so an empty path or one ending in a slash yields a last
  // blank segment, which is then dropped.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    std::string_view seg = path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!is_blank(seg)) segments.emplace_back(seg);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  std::string context;
  for (const auto& seg : segments) {
    if (seg == "scm") return context.empty() ? plain : "https://" + h + "/" + context + "/rest/api/latest/";
    context += (context.empty() ? "" : "/") + seg;
  }
  return plain;
}

}  // namespace ostrel::gateway::forge
