#include "commands/staging/staged_diff.h"

#include "commands/answer.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::staging {
namespace v1 = ::gitclient::v1;

void get_staged_diff(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  v1::GetStagedDiffRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetStagedDiff, request,
               [](const v1::GetStagedDiffResponse& r) { return Json(r.diff_summary()); });
}

}  // namespace ostrel::desktop::commands::staging
