/*
 * Changes a repository's remotes in the git service first and lets the application's own records
 * follow only once that call has succeeded. The add, remove, rename and URL handlers each build a
 * request and a follow-up closure and pass both to change_remote, which runs them inside one
 * repository client call. In each closure the table edit yields a copy of the list, and that copy
 * is what goes to the gateway last. Prune has no follow-up here and takes the plain unary route.
 */
#include "commands/remote/remote_commands.h"

#include "commands/answer.h"
#include "commands/remote/remote_bindings.h"
#include "commands/remote/tracked_remotes.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::remote {
namespace v1 = ::gitclient::v1;

namespace {

// The git service trims names and URLs before it acts; the table keeps what the repository holds.
std::string as_stored(const std::string& text) { return std::string(trim_unicode_white_space(text)); }

// One remote change: the call, then the follow-ups, all on the repository's line of changes.
template <class Req, class Resp, class FollowUp>
void change_remote(AppState& app, CommandRequest& req,
                   grpc::Status (v1::RepositoryService::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                   const Req& request, FollowUp&& follow_up) {
  // Filled inside the call and read after it, so the command is answered only when the client call
  // has returned.
  std::optional<CallFailure> failure;
  app.clients.repository->call(
      CallOrder::of<v1::RepositoryService, Req, Resp>(request), [&](v1::RepositoryService::Stub& stub) {
        // A channel that is not ready does not stop the call here; the answer is only handed on to
        // call_failure.
        bool ready = wait_channel_ready(*app.clients.repository->channel());
        grpc::ClientContext ctx;
        Resp reply;
        // Cleared right before the call, so that a failure taken afterwards belongs to this reply
        // and not to an earlier one.
        wire::clear_receive_failure();
        grpc::Status st = (stub.*method)(&ctx, request, &reply);
        // A reply that could not be decoded overrides even an OK status; otherwise the follow-ups
        // would run on it.
        if (auto decode = wire::take_receive_failure()) st = *decode;
        if (!st.ok()) {
          failure = call_failure(std::move(st), ready, ctx);
          // The failure leaves through the outer variable, so this return value carries nothing.
          // Returning here is what keeps the follow-ups from running after a refused change.
          return grpc::Status::OK;
        }
        follow_up();  // the outcome of each follow-up is the repository's change, not the command's
        return grpc::Status::OK;
      });
  if (failure) return req.responder.fail(failure_of(*failure));
  req.responder.ok(nullptr);
}

// No copy means the table holds no list for the id, and then nothing is sent. The result is
// dropped because the git change already stands, whatever the gateway replies.
void sync_copy(AppState& app, const std::string& repo_id, const std::optional<RemoteList>& copy) {
  if (copy) (void)sync_repo_remotes_with_gateway(app.clients, repo_id, *copy);
}

}  // namespace

void add_remote(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(url, args.text("url"), req);
  v1::AddRemoteRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  r.set_url(*url);
  change_remote(app, req, &v1::RepositoryService::Stub::AddRemote, r, [&] {
    // For the name " origin " the request carries the text as typed, while the table gets
    // "origin".
    auto copy = edit_tracked_remotes(
        app.remotes, *repo_id, [&](RemoteList& l) { apply_tracked_remote_add(l, as_stored(*name), as_stored(*url)); });
    sync_copy(app, *repo_id, copy);
  });
}

void remove_remote(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  v1::RemoveRemoteRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  change_remote(app, req, &v1::RepositoryService::Stub::RemoveRemote, r, [&] {
    auto copy = edit_tracked_remotes(app.remotes, *repo_id,
                                     [&](RemoteList& l) { apply_tracked_remote_remove(l, as_stored(*name)); });
    (void)clear_bound_remote_account(app.account_files, *repo_id, *name);
    // Reached even when the binding could not be cleared, since that result is dropped.
    sync_copy(app, *repo_id, copy);
  });
}

void rename_remote(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(new_name, args.text("newName"), req);
  v1::RenameRemoteRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  r.set_new_name(*new_name);
  // Unlike a removal or a URL change, a rename keeps the account binding and moves it to the new
  // name.
  change_remote(app, req, &v1::RepositoryService::Stub::RenameRemote, r, [&] {
    auto copy = edit_tracked_remotes(app.remotes, *repo_id, [&](RemoteList& l) {
      apply_tracked_remote_rename(l, as_stored(*name), as_stored(*new_name));
    });
    (void)rename_bound_remote_account(app.account_files, *repo_id, *name, *new_name);
    sync_copy(app, *repo_id, copy);
  });
}

void set_remote_url(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(url, args.text("url"), req);
  OSTREL_READ_ARG(push_url, args.optional_boolean("pushUrl"), req);
  OSTREL_READ_ARG(clear_push, args.optional_boolean("clearPushUrl"), req);
  v1::SetRemoteUrlRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  r.set_url(*url);
  // An absent flag counts as false, so a command with neither flag changes the fetch URL.
  r.set_push_url(push_url->value_or(false));
  r.set_clear_push_url(clear_push->value_or(false));
  change_remote(app, req, &v1::RepositoryService::Stub::SetRemoteUrl, r, [&] {
    auto copy = edit_tracked_remotes(app.remotes, *repo_id, [&](RemoteList& l) {
      // The flags take the same defaults as in the request; if the two differed, the table would
      // no longer match the repository.
      apply_tracked_remote_set_url(l, as_stored(*name), as_stored(*url), push_url->value_or(false),
                                   clear_push->value_or(false));
    });
    (void)clear_bound_remote_account(app.account_files, *repo_id, *name);
    sync_copy(app, *repo_id, copy);
  });
}

void prune_remote(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  v1::PruneRemoteRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::PruneRemote, r,
               [](const v1::PruneRemoteResponse&) { return Json(nullptr); });
}

}  // namespace ostrel::desktop::commands::remote
