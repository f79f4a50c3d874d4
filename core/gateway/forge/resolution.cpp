/*
 * Works out which adapter, forge number and repository path a pull-request call should use.
 * resolve_repo_forge_request picks a remote, reads its URL and parses forge and path from it. It
 * then prefers an adapter built from the account bound to that remote, and otherwise asks the
 * registry. remote_candidates serves listing: it names the remotes worth resolving one by one. The
 * remote store is read afresh in each helper, and nothing is cached here.
 */
#include "forge/resolution.h"

#include "forge/azure/azure_adapter.h"
#include "forge/bitbucket/bitbucket_adapter.h"
#include "forge/credentials.h"
#include "forge/gitea/gitea_adapter.h"
#include "forge/github/github_adapter.h"
#include "forge/gitlab/gitlab_adapter.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"
#include "ostrel/formats/accounts.h"
#include "startup/loggers.h"

namespace ostrel::gateway::forge {

// Keeps the store's order, since listing later favours earlier remotes when it drops duplicates.
// Names "up" and " up " give one entry.
std::vector<std::string> remote_names(const system::RepoRemoteStore& store, const std::string& repo_id) {
  std::vector<std::string> out;
  for (const auto& r : store.remotes(repo_id)) {
    std::string name(trim_unicode_white_space(r.name()));
    if (name.empty() || std::find(out.begin(), out.end(), name) != out.end()) continue;
    out.push_back(std::move(name));
  }
  return out;
}

// Prefers "origin", then the first remote in the store; empty only if the repository has no
// remotes.
std::optional<std::string> primary_remote_name(const system::RepoRemoteStore& store, const std::string& repo_id) {
  auto remotes = store.remotes(repo_id);
  if (remotes.empty()) return std::nullopt;
  for (const auto& r : remotes)
    if (r.name() == "origin") return r.name();
  return remotes.front().name();
}

// Chooses the named remote, then "origin", then the first one. An unknown name therefore still
// yields a URL, that of the fallback remote.
std::optional<std::string> resolve_remote_url(const system::RepoRemoteStore& store, const std::string& repo_id,
                                              const std::optional<std::string>& remote) {
  auto remotes = store.remotes(repo_id);
  const gitclient::v1::RepoRemoteDescriptor* chosen = nullptr;
  if (remote && !is_blank(*remote)) {
    std::string name(trim_unicode_white_space(*remote));
    for (const auto& r : remotes)
      if (r.name() == name) {
        chosen = &r;
        break;
      }
  }
  if (!chosen)
    for (const auto& r : remotes)
      if (r.name() == "origin") {
        chosen = &r;
        break;
      }
  if (!chosen && !remotes.empty()) chosen = &remotes.front();
  if (!chosen) return std::nullopt;
  // Only the chosen remote's URLs are tried; if all are blank, no other remote is consulted.
  for (const auto& url : chosen->urls())
    if (!is_blank(url)) return url;
  return std::nullopt;
}

// Null means that no binding applies, and the caller then goes on to the registry. A
// RefusingAdapter is not null, so for an unsupported Bitbucket host it ends the search and the
// call reports the refusal.
std::shared_ptr<const ForgeAdapter> bound_remote_adapter(const ForgeRuntime& runtime, const std::string& repo_id,
                                                         const std::string& remote_name,
                                                         const std::optional<std::string>& remote_url) {
  if (!runtime.clients || !runtime.context.trust) return nullptr;
  // A bindings file that cannot be read binds no remote: the host's own account is chosen next,
  // as for a remote nobody bound.
  auto file = formats::load_repo_remote_account_bindings();
  if (!file) return nullptr;
  const formats::RepoRemoteAccountBinding* binding =
      formats::find_repo_remote_account_binding(file->bindings, repo_id, remote_name);
  if (!binding) return nullptr;
  auto revealed = reveal_credential(runtime.clients->credentials.get(), binding->credential_id);
  if (!revealed) return nullptr;
  auto log = startup::logger("ostrel_gateway::forge_runtime");
  // The binding exists but its credential cannot be used, so it is skipped with a warning that
  // gives the credential's id and not its secret.
  if (revealed->meta.kind() != 1 || is_blank(revealed->secret)) {
    log->warn(
        "Ignoring remote account binding because the credential is unavailable repo_id={} remote_name={} credential_id={}",
        repo_id, remote_name, binding->credential_id);
    return nullptr;
  }
  // Both values are normalized before the comparisons below, which match exact strings.
  std::string provider = normalize_provider_id(binding->provider_id);
  std::string host = normalize_forge_host(binding->host);
  const std::string& secret = revealed->secret;
  // Only a starting value: each branch below either replaces it or returns.
  Result<std::shared_ptr<const ForgeAdapter>> built = adapter_error("unsupported");
  // Brings the different adapter types to one Result type, so that a single check after the
  // branches covers them all.
  auto keep = [](auto result) -> Result<std::shared_ptr<const ForgeAdapter>> {
    if (!result.ok()) return std::move(result).error();
    return std::shared_ptr<const ForgeAdapter>(std::move(*result));
  };
  if (provider == "github") {
    built = keep(github::GithubAdapter::create(secret, derive_github_api_base_for_host(host), runtime.context));
  } else if (provider == "gitlab") {
    built = keep(gitlab::GitlabAdapter::create(secret, derive_gitlab_api_base_for_host(host), runtime.context));
  } else if (provider == "gitea") {
    built = keep(gitea::GiteaAdapter::create(secret, derive_gitea_api_base_for_host(host), runtime.context));
  } else if (provider == "bitbucket") {
    // A server's REST API has other routes than the cloud's; its requests could only fail.
    if (host != "bitbucket.org" && !host.empty())
      return std::make_shared<const RefusingAdapter>(failed_precondition("Bitbucket Server is not supported"));
    built = keep(bitbucket::BitbucketAdapter::create(revealed->meta.username(), secret, std::nullopt, runtime.context));
  } else if (provider == "azure" && is_azure_devops_host(host)) {
    built = keep(azure::AzureDevOpsAdapter::create(secret, revealed->meta.username(),
                                                   derive_azure_api_base_for_host(host), runtime.context));
  } else {
    log->warn("Ignoring unsupported remote account binding repo_id={} remote_name={} provider_id={} host={}", repo_id,
              remote_name, provider, host);
    return nullptr;
  }
  (void)remote_url;
  // A failed build is treated like a missing binding, and the registry's adapter is used instead.
  if (!built.ok()) return nullptr;
  return std::move(*built);
}

ResolvedForgeRequest resolve_repo_forge_request(const ForgeRuntime& runtime, const std::string& repo_id,
                                                const std::optional<std::string>& remote, int32_t forge_hint) {
  ResolvedForgeRequest out;
  if (remote && !is_blank(*remote)) out.remote_name = std::string(trim_unicode_white_space(*remote));
  else out.remote_name = primary_remote_name(*runtime.remotes, repo_id);
  std::optional<std::string> url = resolve_remote_url(*runtime.remotes, repo_id, out.remote_name);
  // Defaults for a repository without a URL, or with one that cannot be parsed: the caller's hint
  // and the repository id itself as path.
  out.forge = forge_hint;
  out.repo_path = repo_id;
  if (url) {
    if (auto parsed = parse_forge_remote_repository(*url, static_cast<Forge>(forge_hint))) {
      // A forge recognised from the URL overrides the hint: hint 0 with a URL parsed as forge 1
      // gives 1.
      out.forge = parsed->forge == Forge::Unspecified ? forge_hint : static_cast<int32_t>(parsed->forge);
      out.repo_path = parsed->repository;
    }
  }
  // The bound account must be tried first, because the registry knows adapters by forge and host,
  // not by repository.
  if (out.remote_name) out.adapter = bound_remote_adapter(runtime, repo_id, *out.remote_name, url);
  if (!out.adapter) out.adapter = runtime.registry->adapter_for_remote(out.forge, url);
  return out;
}

std::vector<std::optional<std::string>> remote_candidates(const system::RepoRemoteStore& store,
                                                          const std::string& repo_id, int32_t forge) {
  std::vector<std::string> names = remote_names(store, repo_id);
  // One empty candidate still makes the caller resolve once, using the repository id alone.
  if (names.empty()) return {std::nullopt};
  std::vector<std::optional<std::string>> kept;
  for (const auto& name : names) {
    auto url = resolve_remote_url(store, repo_id, name);
    if (!url) continue;
    auto parsed = parse_forge_remote_repository(*url, static_cast<Forge>(forge));
    if (!parsed) continue;
    int32_t parsed_forge = static_cast<int32_t>(parsed->forge);
    // With forge 0, any remote of a recognised forge is kept; otherwise the forge must match. For
    // forge 2, remotes parsed as 1 and 2 leave just the second.
    if ((forge == 0 && parsed_forge != 0) || (forge != 0 && parsed_forge == forge)) kept.push_back(name);
  }
  // Falls back to the primary remote when none matched, so the result is never empty and listing
  // has at least one adapter to ask.
  if (kept.empty()) kept.push_back(primary_remote_name(store, repo_id));
  return kept;
}

}  // namespace ostrel::gateway::forge
