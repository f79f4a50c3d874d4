/*
 * Turns six hunk and change commands into unary calls on the repository service. Each handler
 * picks a stub method and a HunkTarget; hunk_command deduces the request type from that method,
 * hunk_request fills it from the arguments, and success answers null. Neighbouring handlers
 * therefore differ in nothing but the method and the flags.
 */
#include "commands/staging/hunks.h"

#include "commands/answer.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::staging {
namespace v1 = ::gitclient::v1;

namespace {

// What the request names, with `change` read only for single-change commands and the start
// lines only for discards.
struct HunkTarget {
  bool change = false;
  bool locator = false;
};

// The first bad argument ends the building, in the order repoId, path, hunkIndex, changeIndex,
// oldStart, newStart, so the caller hears of one failure at a time.
template <class Req>
Result<Req> hunk_request(const CommandRequest& req, HunkTarget target) {
  Args args(req.args, req.name);
  auto repo_id = args.text("repoId");
  if (!repo_id) return repo_id.error();
  auto path = args.text("path");
  if (!path) return path.error();
  auto hunk = args.u32("hunkIndex");
  if (!hunk) return hunk.error();
  Req request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_path(*path);
  request.set_hunk_index(*hunk);
  // For a request type without set_change_index this block is dropped at compile time, which lets
  // one template serve both kinds; with such a type a true `change` would have no effect.
  if constexpr (requires { request.set_change_index(0u); }) {
    if (target.change) {
      auto change = args.u32("changeIndex");
      if (!change) return change.error();
      request.set_change_index(*change);
    }
  }
  if (target.locator) {
    auto old_start = args.optional_u32("oldStart");
    if (!old_start) return old_start.error();
    auto new_start = args.optional_u32("newStart");
    if (!new_start) return new_start.error();
    // An absent start line goes out as 0, so the service gets the same request as from a caller
    // who wrote 0.
    request.set_old_start(old_start->value_or(0));
    request.set_new_start(new_start->value_or(0));
  }
  return request;
}

template <class Req, class Resp>
Handler hunk_command(grpc::Status (v1::RepositoryService::Stub::*method)(grpc::ClientContext*, const Req&, Resp*),
                     HunkTarget target) {
  // The handler keeps its own copies of the method pointer and the flags, so it may outlive the
  // call that made it.
  return [method, target](AppState& app, CommandRequest req) {
    OSTREL_READ_ARG(request, hunk_request<Req>(req, target), req);
    answer_unary(req.responder, *app.clients.repository, method, *request, [](const Resp&) { return Json(nullptr); });
  };
}

}  // namespace

void stage_hunk(AppState& app, CommandRequest req) {
  hunk_command(&v1::RepositoryService::Stub::GitStageHunk, {})(app, std::move(req));
}

void unstage_hunk(AppState& app, CommandRequest req) {
  hunk_command(&v1::RepositoryService::Stub::GitUnstageHunk, {})(app, std::move(req));
}

void discard_hunk(AppState& app, CommandRequest req) {
  hunk_command(&v1::RepositoryService::Stub::GitDiscardHunk, {.change = false, .locator = true})(app, std::move(req));
}

void stage_change(AppState& app, CommandRequest req) {
  hunk_command(&v1::RepositoryService::Stub::GitStageChange, {.change = true, .locator = false})(app, std::move(req));
}

void unstage_change(AppState& app, CommandRequest req) {
  hunk_command(&v1::RepositoryService::Stub::GitUnstageChange, {.change = true, .locator = false})(app, std::move(req));
}

void discard_change(AppState& app, CommandRequest req) {
  hunk_command(&v1::RepositoryService::Stub::GitDiscardChange, {.change = true, .locator = true})(app, std::move(req));
}

}  // namespace ostrel::desktop::commands::staging
