#include "commands/tree/tree_list.h"

#include "commands/answer.h"
#include "commands/record.h"
#include "commands/tree/records.h"

namespace ostrel::desktop::commands::tree {
namespace v1 = ::gitclient::v1;

void tree_list(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(sha, args.text("commitSha"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  v1::TreeListRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_commit_sha(*sha);
  request.set_path(*path);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetTreeList, request,
               [](const v1::TreeListResponse& r) {
                 std::vector<TreeEntryPayload> out;
                 for (const auto& e : r.entries()) out.push_back({e.id(), e.name(), e.path(), e.kind()});
                 return to_json_array(out);
               });
}

}  // namespace ostrel::desktop::commands::tree
