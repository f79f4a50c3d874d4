/*
 * Turns the page's stage and unstage commands into calls to the git service. Both handlers build
 * their request with one template, which works because the two request types have the same
 * repository id and path fields. A bad argument is answered before a call is made.
 */
#include "commands/changes/staging.h"

#include "commands/answer.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::changes {
namespace v1 = ::gitclient::v1;

namespace {

// The repository id and the path list, sent unchanged: no trimming, sorting or de-duplication.
template <class Req>
Result<Req> path_request(const CommandRequest& req) {
  Args args(req.args, req.name);
  auto repo_id = args.text("repoId");
  // A bad repoId is reported before paths is read, so with both wrong the page sees this error
  // alone.
  if (!repo_id) return repo_id.error();
  auto paths = args.text_list("paths");
  if (!paths) return paths.error();
  Req request;
  request.mutable_repo_id()->set_value(*repo_id);
  for (auto& p : *paths) request.add_paths(std::move(p));
  return request;
}


}  // namespace

void install(Dispatcher& dispatcher) {
  dispatcher.add("rpc_stage", [](AppState& app, CommandRequest req) {
    // The macro answers an argument error and leaves the lambda, so request holds a value below.
    OSTREL_READ_ARG(request, path_request<v1::StageRequest>(req), req);
    answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitStage, *request,
                 [](const v1::StageResponse&) { return Json(nullptr); });
  });
  dispatcher.add("rpc_unstage", [](AppState& app, CommandRequest req) {
    OSTREL_READ_ARG(request, path_request<v1::UnstageRequest>(req), req);
    answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitUnstage, *request,
                 [](const v1::UnstageResponse&) { return Json(nullptr); });
  });
}

}  // namespace ostrel::desktop::commands::changes
