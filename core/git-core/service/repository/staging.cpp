// RepositoryService methods that change the index or the working tree by path, hunk or change,
// and the staged diff.
#include <cstdint>
#include <string>
#include <vector>

#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "staging/hunks.h"
#include "staging/worktree_paths.h"
#include "staging/paths.h"
#include "staging/staged_diff.h"
#include "repo/registry.h"
#include "status/invalidate.h"
#include "base/libgit2.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::service {
namespace {

namespace v1 = gitclient::v1;

// Stages, unstages, discards, restores and deletes changes, and returns the staged diff. Each
// method resolves the repository first and works on the path it yields. The six hunk and change
// methods share one template that builds a single operation record, and they and the two path
// staging methods finish in after_change, which turns the outcome into the cache drop and the
// bounded reply. Restoring and deleting handle the cache themselves, and the diff leaves it alone.
std::vector<std::string> to_vector(const google::protobuf::RepeatedPtrField<std::string>& field) {
  return {field.begin(), field.end()};
}

// Every successful change drops the cached status so the next snapshot is computed afresh.
grpc::Status after_change(ServiceContext& ctx, const RepoRef& repo, grpc::Status s) {
  // A failed change leaves the cached status in place, so an operation that can fail halfway with
  // part of its work done must drop the cache itself, as DeletePaths does.
  if (s.ok()) status::invalidate_status(ctx, repo.id);
  return bounded_status(s);
}

// A template because each hunk method has its own protobuf request class, and these share no base
// with path() or hunk_index(). Any request type used here needs both accessors as well as what
// resolve_repo reads. The start lines are not read here but come in through the guard, so a caller
// that leaves it out gets a default one.
template <class Request>
grpc::Status hunk_method(ServiceContext& ctx, const Request& req, staging::HunkOp kind, std::uint32_t change_index = 0,
                         staging::HunkGuard guard = {}) {
  RepoRef repo;
  if (grpc::Status s = resolve_repo(ctx, req, kOpenRepoTexts, &repo); !s.ok()) return s;
  staging::HunkRequest op;
  op.op = kind;
  op.change_index = change_index;
  op.guard = guard;
  op.path = req.path();
  op.hunk_index = req.hunk_index();
  // The operation has finished by the time after_change runs, so the cache is dropped after the
  // index or files changed; dropping it earlier would let a snapshot in between cache the old
  // state.
  return after_change(ctx, repo, git_status(staging::run_hunk_operation(ctx, repo.path, op)));
}

}  // namespace

grpc::Status RepositoryServiceImpl::GitStage(Ctx*, const v1::StageRequest* req, v1::StageResponse*) {
  RepoRef repo;
  if (grpc::Status s = resolve_repo(ctx_, *req, kOpenRepoTexts, &repo); !s.ok()) return s;
  // The repeated field is copied into a vector, so the staging code needs no protobuf types.
  return after_change(ctx_, repo, git_status(staging::stage_paths(repo.path, to_vector(req->paths()))));
}

grpc::Status RepositoryServiceImpl::GitUnstage(Ctx*, const v1::UnstageRequest* req, v1::UnstageResponse*) {
  RepoRef repo;
  if (grpc::Status s = resolve_repo(ctx_, *req, kOpenRepoTexts, &repo); !s.ok()) return s;
  return after_change(ctx_, repo, git_status(staging::unstage_paths(repo.path, to_vector(req->paths()))));
}

grpc::Status RepositoryServiceImpl::GitStageHunk(Ctx*, const v1::StageHunkRequest* req, v1::StageHunkResponse*) {
  // Whole-hunk operations have no change to point at, so the index is a plain 0, written out only
  // to reach the guard argument after it.
  return hunk_method(ctx_, *req, staging::HunkOp::stage_hunk, 0,
                     staging::HunkGuard{req->old_start(), req->new_start()});
}

grpc::Status RepositoryServiceImpl::GitUnstageHunk(Ctx*, const v1::UnstageHunkRequest* req, v1::UnstageHunkResponse*) {
  return hunk_method(ctx_, *req, staging::HunkOp::unstage_hunk, 0,
                     staging::HunkGuard{req->old_start(), req->new_start()});
}

grpc::Status RepositoryServiceImpl::GitDiscardHunk(Ctx*, const v1::DiscardHunkRequest* req, v1::DiscardHunkResponse*) {
  // The guard is filled by position, old start before new start, in all six methods; swapped
  // values would still compile.
  return hunk_method(ctx_, *req, staging::HunkOp::discard_hunk, 0,
                     staging::HunkGuard{req->old_start(), req->new_start()});
}

grpc::Status RepositoryServiceImpl::GitStageChange(Ctx*, const v1::StageChangeRequest* req, v1::StageChangeResponse*) {
  // Here the index counts: hunk_index picks the hunk and change_index the change within it.
  return hunk_method(ctx_, *req, staging::HunkOp::stage_change, req->change_index(),
                     staging::HunkGuard{req->old_start(), req->new_start()});
}

grpc::Status RepositoryServiceImpl::GitUnstageChange(Ctx*, const v1::UnstageChangeRequest* req,
                                                     v1::UnstageChangeResponse*) {
  return hunk_method(ctx_, *req, staging::HunkOp::unstage_change, req->change_index(),
                     staging::HunkGuard{req->old_start(), req->new_start()});
}

grpc::Status RepositoryServiceImpl::GitDiscardChange(Ctx*, const v1::DiscardChangeRequest* req,
                                                     v1::DiscardChangeResponse*) {
  return hunk_method(ctx_, *req, staging::HunkOp::discard_change, req->change_index(),
                     staging::HunkGuard{req->old_start(), req->new_start()});
}

grpc::Status RepositoryServiceImpl::RestorePaths(Ctx*, const v1::RestoreRequest* req, v1::RestoreResponse*) {
  RepoRef repo;
  if (grpc::Status s = resolve_repo(ctx_, *req, kOpenRepoTexts, &repo); !s.ok()) return s;
  std::optional<std::string> source;
  // A blank source stays unset, so restore_paths can tell "none given" from a named revision. Any
  // other text goes on as sent, without trimming.
  if (!is_blank(req->source())) source = req->source();
  auto r = staging::restore_paths(ctx_, repo.path, to_vector(req->paths()), req->staged(), req->worktree(), source);
  // The error is rebuilt under this method's own code and the repository path; only the message of
  // the original survives.
  if (!r) return bounded_status(git_status(git_failure("GIT.RESTORE.FAILED", repo.path.string(), r.error().message)));
  status::invalidate_status(ctx_, repo.id);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::DeletePaths(Ctx*, const v1::DeletePathsRequest* req, v1::DeletePathsResponse*) {
  RepoRef repo;
  if (grpc::Status s = resolve_repo(ctx_, *req, kOpenRepoTexts, &repo); !s.ok()) return s;
  auto r = staging::delete_paths(repo.path, to_vector(req->paths()), req->recursive());
  // Paths go one by one, so a refused one leaves those before it deleted: the cached status goes
  // either way.
  status::invalidate_status(ctx_, repo.id);
  // Checked only now, because returning earlier would skip the cache drop above.
  if (!r)
    return bounded_status(git_status(git_failure("GIT.WORKTREE.DELETE_FAILED", repo.path.string(), r.error().message)));
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetStagedDiff(Ctx*, const v1::GetStagedDiffRequest* req,
                                                  v1::GetStagedDiffResponse* resp) {
  RepoRef repo;
  if (grpc::Status s = resolve_repo(ctx_, *req, kFoundRepoTexts, &repo); !s.ok()) return s;
  std::string diff;
  // The diff is collected in a local, so a failure returns with the response untouched. Nothing is
  // changed, so the cached status stays valid and after_change is not used.
  if (grpc::Status s = git_status(staging::get_staged_diff(ctx_, repo.path, &diff)); !s.ok()) return s;
  resp->set_diff_summary(std::move(diff));
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
