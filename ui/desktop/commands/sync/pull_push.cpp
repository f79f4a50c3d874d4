/*
 * Maps the page's arguments for pull, push and fetch onto the same SyncRequest type, each filling
 * only the fields its command uses, and answers with the service's reply through message_object.
 * Optional arguments that were left out become an empty string or false, so the service cannot
 * tell a missing value from an explicit empty or false one.
 */
#include "commands/sync/pull_push.h"

#include "commands/answer.h"

namespace ostrel::desktop::commands::sync {
namespace v1 = ::gitclient::v1;

void pull(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  OSTREL_READ_ARG(branch, args.optional_text("branch"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("force"), req);
  OSTREL_READ_ARG(rebase, args.optional_boolean("rebase"), req);
  OSTREL_READ_ARG(hooks, args.optional_boolean("enableHooks"), req);
  OSTREL_READ_ARG(autopilot, args.optional_boolean("submoduleAutopilot"), req);
  v1::SyncRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_remote(remote->value_or(""));
  r.set_branch(branch->value_or(""));
  r.set_force(force->value_or(false));
  r.set_enable_hooks(hooks->value_or(false));
  r.set_submodule_autopilot(autopilot->value_or(false));
  // Without an explicit "rebase" the value follows force, so force alone asks for a rebase too,
  // while force true with rebase false stays false. It reads r.force(), so set_force must come
  // first.
  r.set_rebase(rebase->value_or(r.force()));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::Pull, r, message_object);
}

// Tags have two independent inputs: pushTags is a flag, while "tag" names a single one, and
// deleteRemoteTag is passed on beside it. No combination is checked here.
void push(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  OSTREL_READ_ARG(branch, args.optional_text("branch"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("force"), req);
  OSTREL_READ_ARG(set_upstream, args.optional_boolean("setUpstream"), req);
  OSTREL_READ_ARG(push_tags, args.optional_boolean("pushTags"), req);
  OSTREL_READ_ARG(tag, args.optional_text("tag"), req);
  OSTREL_READ_ARG(delete_tag, args.optional_boolean("deleteRemoteTag"), req);
  v1::SyncRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_remote(remote->value_or(""));
  r.set_branch(branch->value_or(""));
  r.set_force(force->value_or(false));
  r.set_set_upstream(set_upstream->value_or(false));
  r.set_push_tags(push_tags->value_or(false));
  r.set_tag(tag->value_or(""));
  r.set_delete_remote_tag(delete_tag->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::Push, r, message_object);
}

// Reads only the repository and the remote; the request's other fields keep their protobuf
// defaults, empty or false.
void fetch(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  v1::SyncRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_remote(remote->value_or(""));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::Fetch, r, message_object);
}

}  // namespace ostrel::desktop::commands::sync
