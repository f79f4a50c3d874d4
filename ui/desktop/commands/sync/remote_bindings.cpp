/*
 * Lists which account each remote of a repository is bound to, and keeps the stored bindings in
 * step when a remote is removed or renamed. The list joins three sources: the bindings file, the
 * remote table in AppState and the credentials from the service. The two edit functions change the
 * records inside a callback of the shared update function, which gets the account file locks.
 */
#include "commands/sync/remote_bindings.h"

#include <set>
#include <system_error>

#include "commands/answer.h"
#include "commands/integration_records.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::sync {
namespace v1 = ::gitclient::v1;

namespace {

// Turns a std::system_error from loading into an Error the handler can answer with; other
// exceptions pass through.
Result<std::vector<RepoRemoteAccountBinding>> read_bindings() {
  try {
    return load_repo_remote_account_bindings().bindings;
  } catch (const std::system_error& e) {
    return Error{ErrorCode::kInternal, e.what()};
  }
}

void list_bindings(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  if (is_blank(*repo_id)) return req.responder.ok(Json::array());
  auto bindings = read_bindings();
  if (!bindings) return req.responder.fail(bindings.error().message);
  // Unset means the remote table has no entry for this repository, and then no binding is filtered
  // out. An entry with no remotes gives an empty set, which hides them all.
  std::optional<std::set<std::string>> names;
  {
    // Held only while the names are copied, so the credential call below does not block other
    // users of the table.
    std::lock_guard lock(app.remotes.mu);
    if (auto it = app.remotes.entries.find(*repo_id); it != app.remotes.entries.end()) {
      names.emplace();
      for (const auto& r : it->second) names->insert(r.name);
    }
  }
  auto r = unary_call(*app.clients.credential, &v1::CredentialService::Stub::ListCredentials,
                      v1::ListCredentialsRequest{});
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(status_text(*f));
  const auto& items = std::get<v1::ListCredentialsResponse>(r).items();
  Json out = Json::array();
  for (const auto& b : list_repo_remote_account_bindings_for_repo(*bindings, *repo_id)) {
    if (names && !names->count(b.remote_name)) continue;
    // A binding whose credential is not in the reply is still listed, with label and username
    // unset.
    RepoRemoteAccountBindingPayload p{b.remote_name, b.provider_id, b.host, b.credential_id, std::nullopt, std::nullopt};
    for (const auto& c : items) {
      if (c.id() != b.credential_id) continue;
      p.credential_label = c.label();
      // A username made only of white space counts as none and stays unset.
      std::string user(trim_unicode_white_space(c.username()));
      if (!user.empty()) p.credential_username = std::move(user);
      break;
    }
    out.push_back(to_json(p));
  }
  req.responder.ok(std::move(out));
}

}  // namespace

Result<> clear_bound_remote_account(AccountFileLocks& locks, const std::string& repo_id, const std::string& remote) {
  auto r = update_repo_remote_account_bindings(locks, [&](std::vector<RepoRemoteAccountBinding>& records) {
    remove_repo_remote_account_binding(records, repo_id, remote);
  });
  if (!r) return std::move(r).error();
  return success();
}

Result<> rename_bound_remote_account(AccountFileLocks& locks, const std::string& repo_id, const std::string& old_name,
                                     const std::string& new_name) {
  auto r = update_repo_remote_account_bindings(locks, [&](std::vector<RepoRemoteAccountBinding>& records) {
    rename_repo_remote_account_binding(records, repo_id, old_name, new_name);
  });
  if (!r) return std::move(r).error();
  return success();
}

void install_bindings(Dispatcher& dispatcher) {
  dispatcher.add("rpc_repo_remote_account_bindings_list", list_bindings);
}

}  // namespace ostrel::desktop::commands::sync
