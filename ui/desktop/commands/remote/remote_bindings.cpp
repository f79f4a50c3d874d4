/*
 * Stores, lists, renames and removes the links between a repository's remotes and forge
 * credentials. The links live in the account binding file, and each change goes through one update
 * call that takes the shared file locks and a function editing the records. The two handlers also
 * ask the credential service for its list, so that bindings_payload can join labels and user names
 * to the links. The functions at the end serve callers that clear or rename a remote's link or
 * need to settle its host.
 */
#include "commands/remote/remote_bindings.h"

#include "commands/forge/accounts.h"

#include <set>
#include <system_error>

#include "commands/answer.h"
#include "commands/record.h"
#include "commands/remote/records.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::remote {
namespace v1 = ::gitclient::v1;

namespace {

Result<std::vector<formats::RepoRemoteAccountBinding>> read_bindings() {
  auto file = formats::load_repo_remote_account_bindings();
  if (!file) return std::move(file).error();
  return std::move(file->bindings);
}

// The repository's bindings joined with the credentials they name; `names` keeps only the
// bindings of those remotes.
Json bindings_payload(const std::vector<formats::RepoRemoteAccountBinding>& bindings, const std::string& repo_id,
                      const std::optional<std::set<std::string>>& names,
                      const google::protobuf::RepeatedPtrField<v1::CredentialMetadata>& items) {
  Json out = Json::array();
  for (const auto& b : formats::list_repo_remote_account_bindings_for_repo(bindings, repo_id)) {
    // An absent set keeps every binding, while a set that is present but empty drops them all.
    if (names && !names->count(b.remote_name)) continue;
    RepoRemoteAccountBindingPayload p{b.remote_name,   b.provider_id, b.host,
                                      b.credential_id, std::nullopt,  std::nullopt};
    // A binding whose credential is no longer listed still appears, just without label and user
    // name, so the page can show the broken link.
    for (const auto& c : items) {
      if (c.id() != b.credential_id) continue;
      p.credential_label = c.label();
      // A user name of only white space counts as absent; the label is taken as it is.
      std::string user(trim_unicode_white_space(c.username()));
      if (!user.empty()) p.credential_username = std::move(user);
      break;
    }
    out.push_back(to_json(p));
  }
  return out;
}

// Has two uses: the default host of a provider and, through its empty result, the test for whether
// a provider is supported.
std::string_view public_forge_host(std::string_view provider) {
  if (provider == "github") return "github.com";
  if (provider == "gitlab") return "gitlab.com";
  if (provider == "gitea") return "gitea.com";
  if (provider == "bitbucket") return "bitbucket.org";
  if (provider == "azure") return "dev.azure.com";
  return {};
}

}  // namespace

// Links a remote to a credential, or removes the link when the credential id is missing or blank.
// Everything is checked before the file is touched, so a refused request leaves the stored links
// unchanged.
void set_binding(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_arg, args.text("repoId"), req);
  OSTREL_READ_ARG(remote_arg, args.text("remoteName"), req);
  OSTREL_READ_ARG(provider_arg, args.text("providerId"), req);
  OSTREL_READ_ARG(host_arg, args.text("host"), req);
  OSTREL_READ_ARG(credential_arg, args.optional_text("credentialId"), req);
  std::string repo_id(trim_unicode_white_space(*repo_arg));
  std::string remote(trim_unicode_white_space(*remote_arg));
  if (repo_id.empty())
    return req.responder.fail(invalid_argument_failure("A repository must be open before linking a remote account."));
  if (remote.empty()) return req.responder.fail(invalid_argument_failure("A remote name is required."));
  // A blank or unknown provider would remove or store a binding no reader can use.
  std::string provider = normalize_provider_id(*provider_arg);
  if (public_forge_host(provider).empty())
    return req.responder.fail(invalid_argument_failure("Unsupported forge provider"));
  std::string credential_id(trim_unicode_white_space(credential_arg->value_or("")));
  // Fetched even when a link is being removed, because the answer lists the remaining links with
  // their labels.
  auto r =
      unary_call(*app.clients.credential, &v1::CredentialService::Stub::ListCredentials, v1::ListCredentialsRequest{});
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // `items` and the `credential` pointer below refer into `r`, which therefore has to live until
  // the answer is built.
  const auto& items = std::get<v1::ListCredentialsResponse>(r).items();
  // Left empty for a blank credential id; the update below reads that as removal.
  std::optional<formats::RepoRemoteAccountBinding> binding;
  if (!credential_id.empty()) {
    const v1::CredentialMetadata* credential = nullptr;
    for (const auto& c : items)
      if (c.id() == credential_id) {
        credential = &c;
        break;
      }
    if (!credential)
      return req.responder.fail(failure_of(ErrorCode::kNotFound, "The selected credential no longer exists"));
    // Settled before the validation, which has to judge the credential against the host that will
    // be stored, not the raw argument.
    auto host = resolve_repo_remote_binding_host(provider, *host_arg, credential->host());
    if (!host) return req.responder.fail(failure_of(host.error()));
    if (auto ok = forge::validate_forge_default_credential(*credential, provider, *host); !ok)
      return req.responder.fail(failure_of(ok.error()));
    binding = formats::RepoRemoteAccountBinding{repo_id, remote, provider, *host, credential_id};
  }
  // The change is made inside the callback on the records the update provides, not on a list read
  // earlier, so this function never writes back a stale copy of its own.
  auto saved = formats::update_repo_remote_account_bindings(
      app.account_files, [&](std::vector<formats::RepoRemoteAccountBinding>& records) {
        if (binding) formats::upsert_repo_remote_account_binding(records, *binding);
        else formats::remove_repo_remote_account_binding(records, repo_id, remote);
      });
  if (!saved) return req.responder.fail(failure_of(saved.error()));
  // Answers with the records the update returned, without a second read. No name filter is given,
  // so links of remotes not tracked at the moment are included.
  req.responder.ok(bindings_payload(*saved, repo_id, std::nullopt, items));
}

// Lists a repository's links, limited to the remotes it is known to have when those have been
// recorded.
void list_bindings(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  if (is_blank(*repo_id)) return req.responder.ok(Json::array());
  auto bindings = read_bindings();
  if (!bindings) return req.responder.fail(failure_of(bindings.error()));
  // Stays absent when the repository has no entry, so all its links are shown. An entry with no
  // remotes gives an empty set, and then none are.
  std::optional<std::set<std::string>> names;
  {
    // The names are copied out so that the lock is free again before the call to the credential
    // service.
    std::lock_guard lock(app.remotes.mu);
    if (auto it = app.remotes.entries.find(*repo_id); it != app.remotes.entries.end()) {
      names.emplace();
      for (const auto& r : it->second) names->insert(r.name);
    }
  }
  auto r =
      unary_call(*app.clients.credential, &v1::CredentialService::Stub::ListCredentials, v1::ListCredentialsRequest{});
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  const auto& items = std::get<v1::ListCredentialsResponse>(r).items();
  req.responder.ok(bindings_payload(*bindings, *repo_id, names, items));
}

// Removes only the link; the credential itself is not touched. The updated records are dropped, so
// callers learn just success or the error.
Result<> clear_bound_remote_account(formats::AccountFileLocks& locks, const std::string& repo_id,
                                    const std::string& remote) {
  auto r =
      formats::update_repo_remote_account_bindings(locks, [&](std::vector<formats::RepoRemoteAccountBinding>& records) {
        formats::remove_repo_remote_account_binding(records, repo_id, remote);
      });
  if (!r) return std::move(r).error();
  return success();
}

// Moves the link to the remote's new name, so that lookups by that name find it after a rename.
Result<> rename_bound_remote_account(formats::AccountFileLocks& locks, const std::string& repo_id,
                                     const std::string& old_name, const std::string& new_name) {
  auto r =
      formats::update_repo_remote_account_bindings(locks, [&](std::vector<formats::RepoRemoteAccountBinding>& records) {
        formats::rename_repo_remote_account_binding(records, repo_id, old_name, new_name);
      });
  if (!r) return std::move(r).error();
  return success();
}

// Takes the first host that is not empty after normalizing: the given one, the credential's, then
// the provider's public one. For "github" with both hosts blank the result is "github.com".
Result<std::string> resolve_repo_remote_binding_host(std::string_view provider_id, std::string_view host,
                                                     std::string_view credential_host) {
  if (std::string h = normalize_host_and_port(host); !h.empty()) return h;
  if (std::string h = normalize_host_and_port(credential_host); !h.empty()) return h;
  std::string_view fallback = public_forge_host(normalize_provider_id(provider_id));
  // Reached only when both hosts are empty; with a host given, the provider isn't checked here,
  // which is why set_binding checks it beforehand.
  if (fallback.empty()) return Error{ErrorCode::kInvalidArgument, "Unsupported forge provider"};
  return std::string(fallback);
}

}  // namespace ostrel::desktop::commands::remote
