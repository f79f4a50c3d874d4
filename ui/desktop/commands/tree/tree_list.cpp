/*
 * Answers one folder listing by collecting it from the repository service window by window.
 * Entries are appended to out, whose size becomes the offset of the next request, until the total
 * given by the first window is reached. A count that changes midway discards what was collected
 * and starts over, while a failed call ends the command with that failure.
 */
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
  // A folder of many entries comes in windows; the page gets them all. A working-tree folder may
  // change in between: a different count starts the gathering again.
  constexpr int kGatherAttempts = 8;
  std::vector<TreeEntryPayload> out;
  for (int attempt = 0; attempt < kGatherAttempts; ++attempt) {
    out.clear();
    v1::TreeListRequest window = request;
    std::uint32_t total = 0;
    for (;;) {
      auto r = unary_call(*app.clients.repository, &v1::RepositoryService::Stub::GetTreeList, window);
      if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
      const auto& part = std::get<v1::TreeListResponse>(r);
      if (window.entries_offset() == 0) {
        total = part.entries_total();
      } else if (part.entries_total() != total || part.entries_size() == 0) {
        // Leaves only the inner loop; the next attempt clears out and begins again at offset 0
        // from a fresh copy of request.
        break;
      }
      for (const auto& e : part.entries()) out.push_back({e.id(), e.name(), e.path(), e.kind()});
      if (out.size() >= total) return req.responder.ok(to_json_array(out));
      // With a total of 2500 and windows of 1000 entries the offsets run 0, 1000, 2000; the third
      // window brings out to 2500 and the answer is sent.
      window.set_entries_offset(static_cast<std::uint32_t>(out.size()));
    }
  }
  // Reached once eight attempts have broken off; a partial list is never sent.
  req.responder.fail(failure_of(
      CallFailure{grpc::Status(grpc::StatusCode::UNAVAILABLE, "folder kept changing while it was read"), {}}));
}

}  // namespace ostrel::desktop::commands::tree
