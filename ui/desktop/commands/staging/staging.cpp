/*
 * Sends the whole-path commands to the repository service. path_request reads the two arguments
 * they share, the repository id and the paths, into whichever request type the handler names; the
 * handler then adds its own options, if it has some, and makes one unary call. Success answers
 * null, so the answer itself does not tell what changed.
 */
#include "commands/staging/staging.h"

#include "commands/answer.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::staging {
namespace v1 = ::gitclient::v1;

namespace {

// The repository id and the path list, sent unchanged: no trimming, sorting or de-duplication.
template <class Req>
Result<Req> path_request(const CommandRequest& req) {
  Args args(req.args, req.name);
  auto repo_id = args.text("repoId");
  if (!repo_id) return repo_id.error();
  auto paths = args.text_list("paths");
  if (!paths) return paths.error();
  Req request;
  request.mutable_repo_id()->set_value(*repo_id);
  // The strings are moved out of the local list, which is not read again. An empty list gives a
  // request without paths; nothing in this function refuses it.
  for (auto& p : *paths) request.add_paths(std::move(p));
  return request;
}

}  // namespace

void stage(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(request, path_request<v1::StageRequest>(req), req);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitStage, *request,
               [](const v1::StageResponse&) { return Json(nullptr); });
}

void git_restore_paths(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(request, path_request<v1::RestoreRequest>(req), req);
  Args args(req.args, req.name);
  OSTREL_READ_ARG(staged, args.optional_boolean("staged"), req);
  OSTREL_READ_ARG(worktree, args.optional_boolean("worktree"), req);
  OSTREL_READ_ARG(source, args.optional_text("source"), req);
  // With neither flag given, the request says staged false and worktree true. Setting staged to
  // true does not switch worktree off: a caller who wants the index alone must also pass worktree
  // as false.
  request->set_staged(staged->value_or(false));
  request->set_worktree(worktree->value_or(true));
  // An absent source is sent as empty text, exactly like an explicitly empty one.
  request->set_source(source->value_or(""));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::RestorePaths, *request,
               [](const v1::RestoreResponse&) { return Json(nullptr); });
}

void repo_delete_paths(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(request, path_request<v1::DeletePathsRequest>(req), req);
  Args args(req.args, req.name);
  OSTREL_READ_ARG(recursive, args.optional_boolean("recursive"), req);
  // Recursion has to be asked for: leaving the argument out sends false.
  request->set_recursive(recursive->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::DeletePaths, *request,
               [](const v1::DeletePathsResponse&) { return Json(nullptr); });
}

void unstage(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(request, path_request<v1::UnstageRequest>(req), req);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitUnstage, *request,
               [](const v1::UnstageResponse&) { return Json(nullptr); });
}

}  // namespace ostrel::desktop::commands::staging
