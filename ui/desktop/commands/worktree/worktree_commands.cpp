/*
 * Handles the worktree commands by reading the page's arguments, building a protocol request and
 * calling the worktree service. Listing converts each returned entry to a JSON record. Creating
 * and deleting check their required text first and then share answer_progress, which turns the
 * service's progress reply into null or a failure. Each handler answers through the request's
 * responder.
 */
#include "commands/worktree/worktree_commands.h"

#include "commands/answer.h"
#include "commands/progress_answer.h"
#include "commands/record.h"
#include "commands/worktree/records.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::worktree {
namespace v1 = ::gitclient::v1;

namespace {

constexpr const char* kNoRepo = "A repository must be open before managing worktrees.";
constexpr const char* kNoPath = "Path is required";

// Req is deduced from both the stub method and the request, so pairing a method with another
// command's message does not compile.
template <class Req>
void answer_progress(AppState& app, CommandRequest& req,
                     grpc::Status (v1::WorktreeService::Stub::*method)(grpc::ClientContext*, const Req&,
                                                                       v1::OperationProgress*),
                     const Req& request) {
  auto r = unary_call(*app.clients.worktree, method, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // A call that succeeds can still report a failed operation in its reply, so the progress is
  // examined before success is answered.
  if (auto failed = progress_failure(std::get<v1::OperationProgress>(r), "Worktree operation failed"))
    return req.responder.fail(std::move(*failed));
  req.responder.ok(nullptr);
}

}  // namespace

void list(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // With no repository there is nothing to list, so a blank id gets an empty array without a call
  // to the service; create and remove treat the same id as an error.
  if (is_blank(*repo_id)) return req.responder.ok(Json::array());
  v1::ListWorktreesRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.worktree, &v1::WorktreeService::Stub::ListWorktrees, r,
               [](const v1::ListWorktreesResponse& reply) {
                 Json out = Json::array();
                 for (const auto& w : reply.worktrees()) out.push_back(to_json(map_worktree_entry(w)));
                 return out;
               });
}

void create(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  OSTREL_READ_ARG(branch, args.optional_text("branch"), req);
  OSTREL_READ_ARG(create_branch, args.optional_boolean("createBranch"), req);
  OSTREL_READ_ARG(detach, args.optional_boolean("detach"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("force"), req);
  OSTREL_READ_ARG(start, args.optional_text("startPoint"), req);
  // The repository is checked before the path, so when both are blank the page is told about the
  // repository.
  if (is_blank(*repo_id)) return req.responder.fail(invalid_argument_failure(kNoRepo));
  if (is_blank(*path)) return req.responder.fail(invalid_argument_failure(kNoPath));
  v1::CreateWorktreeRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  // Only the path is trimmed: " /tmp/wt " is sent as "/tmp/wt", while the repository id, branch
  // and start point go out as received.
  r.set_path(std::string(trim_unicode_white_space(*path)));
  // An option the page left out is sent as empty text or false, so the service cannot tell an
  // omitted branch from an empty one.
  r.set_branch(branch->value_or(""));
  r.set_create_branch(create_branch->value_or(false));
  r.set_detach(detach->value_or(false));
  r.set_force(force->value_or(false));
  r.set_start_point(start->value_or(""));
  answer_progress(app, req, &v1::WorktreeService::Stub::CreateWorktree, r);
}

void remove(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("force"), req);
  if (is_blank(*repo_id)) return req.responder.fail(invalid_argument_failure(kNoRepo));
  if (is_blank(*path)) return req.responder.fail(invalid_argument_failure(kNoPath));
  v1::DeleteWorktreeRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  // Trimmed in the same way as in create, so a path typed with the same outer spaces names the
  // same worktree in both commands.
  r.set_path(std::string(trim_unicode_white_space(*path)));
  r.set_force(force->value_or(false));
  answer_progress(app, req, &v1::WorktreeService::Stub::DeleteWorktree, r);
}

}  // namespace ostrel::desktop::commands::worktree
