/*
 * Tests the forge account linked to a remote in two ways, once against the forge's API and once
 * through git itself. Both handlers trim and check their arguments, look up the stored binding for
 * the repository and remote, reveal the credential it names and require a usable token before
 * running a blocking check. Each step needs the result of the one before, and the first failure is
 * the answer. The API test also needs the remote's URL from the shared tracked remotes, which it
 * reads under their lock.
 */
#include "commands/remote/account_checks.h"

#include <exception>
#include <system_error>

#include "backend/launch.h"
#include "commands/answer.h"
#include "commands/forge/remote_checks.h"
#include "commands/remote/tracked_remotes.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"
#include "ostrel/formats/accounts.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::remote {
namespace v1 = ::gitclient::v1;

namespace {

// The binding of the remote, or the text the command fails with.
Result<formats::RepoRemoteAccountBinding> find_binding(const std::string& repo_id, const std::string& remote) {
  // The bindings are loaded from the file at each call, so a link changed a moment ago is seen by
  // the next test.
  auto file = formats::load_repo_remote_account_bindings();
  if (!file) return std::move(file).error();
  const formats::RepoRemoteAccountBinding* found =
      formats::find_repo_remote_account_binding(file->bindings, repo_id, remote);
  if (!found) return Error{ErrorCode::kNotFound, "No linked account is configured for remote " + remote + "."};
  // Returns a copy, because `found` points into the records that `file` holds and those end with
  // this function.
  return *found;
}

// The revealed credential, checked to be a usable token.
Result<v1::CredentialSecret> reveal_token(AppState& app, const std::string& credential_id) {
  v1::RevealCredentialRequest request;
  request.set_id(credential_id);
  auto r = unary_call(*app.clients.credential, &v1::CredentialService::Stub::RevealCredential, request);
  // A failed call carries the status text on as an internal error, whatever its own status was.
  if (auto* f = std::get_if<CallFailure>(&r)) return Error{ErrorCode::kInternal, status_text(*f)};
  auto secret = std::get<v1::CredentialSecret>(std::move(r));
  // Only the presence of the credential is checked here; its kind and a blank secret are left to
  // usable_token, which both callers run afterwards.
  if (!secret.has_credential()) return Error{ErrorCode::kNotFound, "The linked credential could not be loaded."};
  return secret;
}

// Both conditions are needed: a credential of another kind is refused even with a secret, and one
// of the right kind is refused when its secret is blank.
bool usable_token(const v1::CredentialSecret& secret) {
  return secret.credential().kind() == 1 && !is_blank(secret.secret());
}

}  // namespace

void account_test(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_arg, args.text("repoId"), req);
  OSTREL_READ_ARG(remote_arg, args.text("remoteName"), req);
  // The trimmed values are used for all lookups below, matching the trimmed ones set_binding
  // stores.
  std::string repo_id(trim_unicode_white_space(*repo_arg));
  std::string remote(trim_unicode_white_space(*remote_arg));
  if (repo_id.empty())
    return req.responder.fail(
        invalid_argument_failure("A repository must be open before validating a linked remote account."));
  if (remote.empty()) return req.responder.fail(invalid_argument_failure("A remote name is required."));
  auto binding = find_binding(repo_id, remote);
  if (!binding) return req.responder.fail(failure_of(binding.error()));
  std::optional<std::string> url;
  {
    // The lock covers only the lookup. It is released before the credential call and the network
    // test, so a slow host doesn't hold up others who need the remotes.
    std::lock_guard lock(app.remotes.mu);
    url = resolve_tracked_remote_url(app.remotes, repo_id, remote);
  }
  // Checked before the credential is revealed, so no secret is fetched for a test that can't run.
  if (!url)
    return req.responder.fail(
        failure_of(ErrorCode::kFailedPrecondition,
                   "The remote URL for " + remote + " is not available yet. Refresh the repository and try again."));
  auto secret = reveal_token(app, binding->credential_id);
  if (!secret) return req.responder.fail(failure_of(secret.error()));
  if (!usable_token(*secret))
    return req.responder.fail(failure_of(ErrorCode::kFailedPrecondition,
                                         "The linked remote account must reference an available token credential."));
  // Built first because the comparison below needs the provider and host the request will really
  // use, not just those in the binding.
  auto request = forge::build_repo_remote_account_test_request(binding->provider_id, binding->host, *url,
                                                               secret->credential().username());
  if (!request) return req.responder.fail(failure_of(request.error()));
  // The token may only travel to the host its credential was saved for.
  if (forge::credential_token_host(request->provider_id, secret->credential().host()) != request->host)
    return req.responder.fail(
        failure_of(ErrorCode::kFailedPrecondition, "The selected credential belongs to a different forge host"));
  // The result needs some value before the try block. This one never reaches the page: the call
  // replaces it, or the catch returns.
  Result<forge::ForgeAccountTestPayload> r = Error{ErrorCode::kInternal, ""};
  try {
    r = forge::run_repo_remote_account_test_blocking(std::move(*request), secret->secret());
  } catch (const std::exception& e) {
    return req.responder.fail(
        failure_of(ErrorCode::kInternal, std::string("Failed to validate the linked remote account: ") + e.what()));
  }
  // Failures come in two forms, an exception caught above and an error inside the result; both
  // have to be answered.
  if (!r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(to_json(*r));
}

// Lets git reach the remote through the credential helper. The revealed secret is used here only
// to check that a token exists and to find a label; the token itself isn't handed to the test.
void transport_test(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_arg, args.text("repoId"), req);
  OSTREL_READ_ARG(path_arg, args.text("repoPath"), req);
  OSTREL_READ_ARG(remote_arg, args.text("remoteName"), req);
  std::string repo_id(trim_unicode_white_space(*repo_arg));
  std::string repo_path(trim_unicode_white_space(*path_arg));
  std::string remote(trim_unicode_white_space(*remote_arg));
  if (repo_id.empty())
    return req.responder.fail(invalid_argument_failure("A repository must be open before testing Git transport."));
  if (repo_path.empty())
    return req.responder.fail(invalid_argument_failure("A repository path is required before testing Git transport."));
  if (remote.empty()) return req.responder.fail(invalid_argument_failure("A remote name is required."));
  auto binding = find_binding(repo_id, remote);
  if (!binding) return req.responder.fail(failure_of(binding.error()));
  auto secret = reveal_token(app, binding->credential_id);
  if (!secret) return req.responder.fail(failure_of(secret.error()));
  std::optional<std::string> label;
  // The label is preferred, then the user name. With both blank it stays absent, which is passed
  // on as such.
  if (!is_blank(secret->credential().label())) label = secret->credential().label();
  else if (!is_blank(secret->credential().username())) label = secret->credential().username();
  if (!usable_token(*secret))
    return req.responder.fail(failure_of(ErrorCode::kFailedPrecondition,
                                         "The linked remote account must reference an available token credential."));
  // The helper is located before the test starts, so a missing binary gets its own message instead
  // of showing up as a git failure.
  auto helper = backend::resolve_backend_binary_path(backend::LaunchSettings::from_process(), "ostrel-git-core");
  if (!helper) return req.responder.fail(failure_of(helper.error(), "Unable to locate the Git credential helper: "));
  Result<forge::ForgeAccountTestPayload> r = Error{ErrorCode::kInternal, ""};
  try {
    // Given the binding's provider and host along with the helper path, with no URL, unlike the
    // API test.
    r = forge::run_repo_remote_transport_test_blocking(repo_id, repo_path, remote, helper->string(),
                                                       binding->provider_id, binding->host, std::move(label));
  } catch (const std::exception& e) {
    return req.responder.fail(
        failure_of(ErrorCode::kInternal, std::string("Failed to test Git transport: ") + e.what()));
  }
  if (!r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(to_json(*r));
}

}  // namespace ostrel::desktop::commands::remote
