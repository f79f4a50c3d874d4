/*
 * Reads the latest restore point of a repository from the git service, or asks the service to move
 * it back or forward, and answers with one record shape in all three cases. Undo and redo share
 * one template that differs only in the service method and the error text; reading goes through
 * answer_unary instead. The two paths part on a reply without a checkpoint: for reading it is a
 * normal null answer, for undo and redo it is a failure. No state is kept here between commands.
 */
#include "commands/rewrite/restore_points.h"

#include "commands/answer.h"

namespace ostrel::desktop::commands::rewrite {
namespace v1 = ::gitclient::v1;

namespace {

// The service's messages give an unset text as an empty one, so empty is taken as absent.
std::optional<std::string> text_or_null(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

v1::RebaseCheckpointRequest checkpoint_request(const std::string& repo_id) {
  v1::RebaseCheckpointRequest r;
  r.mutable_repo_id()->set_value(repo_id);
  return r;
}

// Undo and redo: a reply without the restore point is an error of its own.
template <auto Method>
void move_restore_point(AppState& app, CommandRequest req, const char* missing) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // Method is a template argument, so each of undo and redo gets its own instance with the stub
  // method fixed at compile time.
  auto r = unary_call(*app.clients.repository, Method, checkpoint_request(*repo_id));
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  const auto& reply = std::get<v1::RebaseCheckpointResponse>(r);
  // The call itself ended with OK by now, so this failure does not mean that the service left the
  // repository unchanged.
  if (!reply.has_checkpoint()) return req.responder.fail(failure_of(ErrorCode::kNotFound, missing));
  req.responder.ok(to_json(rebase_checkpoint_payload(reply.checkpoint())));
}

}  // namespace

void latest(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetLatestRebaseCheckpoint,
               checkpoint_request(*repo_id), [](const v1::GetLatestRebaseCheckpointResponse& reply) {
                 // A repository with no restore point yet is no error: the page gets null.
                 return reply.has_checkpoint() ? to_json(rebase_checkpoint_payload(reply.checkpoint())) : Json(nullptr);
               });
}

void undo(AppState& app, CommandRequest req) {
  move_restore_point<&v1::RepositoryService::Stub::UndoLatestRebase>(
      app, std::move(req), "Undo rebase completed without returning checkpoint state.");
}

void redo(AppState& app, CommandRequest req) {
  move_restore_point<&v1::RepositoryService::Stub::RedoLatestRebase>(
      app, std::move(req), "Redo rebase completed without returning checkpoint state.");
}

RebaseCheckpointPayload rebase_checkpoint_payload(const v1::RebaseCheckpoint& c) {
  RebaseCheckpointPayload p;
  p.branch_ref = c.branch_ref();
  p.operation = rebase_operation_label(c.operation());
  p.before_commit = c.before_commit();
  p.after_commit = c.after_commit();
  p.created_at = c.created_at();
  p.undone = c.undone();
  p.can_undo = c.can_undo();
  p.can_redo = c.can_redo();
  p.upstream_ref = text_or_null(c.upstream_ref());
  p.branch_has_upstream = c.branch_has_upstream();
  p.before_commit_reachable_from_upstream = c.before_commit_reachable_from_upstream();
  // Asking has_plan first keeps a missing plan apart from one with zero counts, since reading an
  // unset message would give zeros for both.
  if (c.has_plan()) {
    const auto& plan = c.plan();
    // By position: the order must match the members of RebasePlanSummaryPayload.
    p.plan = RebasePlanSummaryPayload{plan.pick_count(), plan.squash_count(), plan.fixup_count(), plan.drop_count(),
                                      plan.reword_count()};
  }
  p.reset_mode = reset_mode_label(c.reset_mode());
  p.surgery_kind = text_or_null(c.surgery_kind());
  p.surgery_label = text_or_null(c.surgery_label());
  p.primary_commit = text_or_null(c.primary_commit());
  p.affected_commits.assign(c.affected_commits().begin(), c.affected_commits().end());
  return p;
}

}  // namespace ostrel::desktop::commands::rewrite
