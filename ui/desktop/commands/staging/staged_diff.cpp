/*
 * Answers with the staged diff of the repository named in the request: one unary call, with the
 * reply's diff_summary handed back as a bare JSON value.
 */
#include "commands/staging/staged_diff.h"

#include "commands/answer.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::staging {
namespace v1 = ::gitclient::v1;

void get_staged_diff(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::GetStagedDiff,
                    [](const v1::GetStagedDiffResponse& r) { return Json(r.diff_summary()); });
}

}  // namespace ostrel::desktop::commands::staging
