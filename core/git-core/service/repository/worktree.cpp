// Linked worktrees. After every call the worktree registry (which the indexer watches) is
// rewritten from a fresh listing.
#include "base/git_runner.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "repo/registry.h"
#include "context/replies.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "worktree/listing.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// Listing collects the worktrees, records their paths and then hands the entries to the reply.
// Creating and deleting check the request, run git with arguments from the worktree builders, and
// refresh the registry only after git succeeded. Bad input is answered with INVALID_ARGUMENT
// before git starts, while a failing git command goes through git_failed. The reply is marked done
// as the last step, so a failed call leaves it unfilled.
void persist_entries(ServiceContext& ctx, const std::string& id, const std::vector<WorktreeEntry>& entries) {
  std::vector<std::string> paths;
  for (const auto& e : entries) paths.push_back(e.path());
  repo::persist_worktree_registry(ctx, id, paths);
}

// After a change: a listing that fails leaves the registry as it was.
void refresh_registry(ServiceContext& ctx, const RepoRef& ref) {
  // The listing's error is dropped on purpose of order: git has already made its change, so the
  // call still answers success.
  if (auto entries = worktree::collect_worktrees(ctx, ref.path)) persist_entries(ctx, ref.id, *entries);
}

grpc::Status git_failed(const char* code, const RepoRef& ref, const Error& e) {
  // The text reads like "GIT.WORKTREE.ADD_FAILED: /work/app -> " followed by git's message, and
  // the code is kInternal whatever the cause.
  return bounded_status(
      git_status(Error{ErrorCode::kInternal, std::string(code) + ": " + ref.path.string() + " -> " + e.message}));
}

}  // namespace

grpc::Status WorktreeServiceImpl::ListWorktrees(Ctx*, const ListWorktreesRequest* req, ListWorktreesResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto entries = worktree::collect_worktrees(ctx_, ref.path);
  if (!entries) return bounded_status(git_status(entries.error()));
  // This must come before the loop below, which moves the entries away and would leave no
  // dependable paths to record.
  persist_entries(ctx_, ref.id, *entries);
  for (auto& e : *entries) *resp->add_worktrees() = std::move(e);
  return grpc::Status::OK;
}

grpc::Status WorktreeServiceImpl::CreateWorktree(Ctx*, const CreateWorktreeRequest* req, OperationProgress* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // The trimmed text is what git receives, so a path of nothing but white space counts as missing.
  std::string path(trim_unicode_white_space(req->path()));
  if (path.empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "path is required");
  if (req->create_branch() && req->detach())
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "create_branch and detach cannot both be true");
  // The first refusal wins: each later check runs only while refused is empty, so its message is
  // not overwritten.
  auto refused = refuse_option_name(req->branch(), "branch name");
  if (!refused) refused = refuse_option_name(req->start_point(), "start point");
  // A new branch follows git's rules for branch names; any name or start point a NUL would cut
  // names something else.
  if (!refused && req->create_branch() && !req->branch().empty()) refused = refuse_branch_name(req->branch());
  // A process argument ends at its first NUL, so "main", a NUL and "x" would reach git as "main".
  // This also covers names used without create_branch, which the check above passes over.
  if (!refused && req->branch().find('\0') != std::string::npos) refused = refuse_existing_branch_name(req->branch());
  if (!refused && req->start_point().find('\0') != std::string::npos)
    refused = "'" + git::escaped_name(req->start_point()) + "' is not a valid start point";
  // The refusal can quote text of the caller's choosing, so its length is bounded.
  if (refused) return bounded_status(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, *refused));
  auto args = worktree::build_worktree_add_args(path, req->branch(), req->create_branch(), req->detach(), req->force(),
                                                req->start_point());
  if (auto r = run_git_command(ctx_, ref.path, std::move(args)); !r)
    return git_failed("GIT.WORKTREE.ADD_FAILED", ref, r.error());
  refresh_registry(ctx_, ref);
  set_operation_done(resp, "worktree:create");
  return grpc::Status::OK;
}

grpc::Status WorktreeServiceImpl::DeleteWorktree(Ctx*, const DeleteWorktreeRequest* req, OperationProgress* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  std::string path(trim_unicode_white_space(req->path()));
  if (path.empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "path is required");
  // Without force, git refuses to remove a worktree that has local changes, and that refusal is
  // reported as REMOVE_FAILED.
  if (auto r = run_git_command(ctx_, ref.path, worktree::build_worktree_remove_args(path, req->force())); !r)
    return git_failed("GIT.WORKTREE.REMOVE_FAILED", ref, r.error());
  // Refreshing before the removal would list the worktree while it still exists and record its
  // path again.
  refresh_registry(ctx_, ref);
  set_operation_done(resp, "worktree:delete");
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
