// The latest restore point, its undo and redo.
#include "ostrel/common/rpc/status.h"
#include "restore/undo.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// Reports the latest restore point of a repository, or applies it backwards or forwards. All three
// methods resolve the repository with the same texts and let the restore module fill the response,
// so the status and the response come from one call.
grpc::Status RepositoryServiceImpl::GetLatestRebaseCheckpoint(Ctx*, const RebaseCheckpointRequest* req,
                                                              GetLatestRebaseCheckpointResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return git_status(restore::latest_restore_point(ctx_, ref.path, ref.id, resp));
}

grpc::Status RepositoryServiceImpl::UndoLatestRebase(Ctx*, const RebaseCheckpointRequest* req,
                                                     RebaseCheckpointResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // The flag is the direction: true undoes, and RedoLatestRebase makes the same call with false.
  return git_status(restore::apply_latest_restore_point(ctx_, ref.path, ref.id, true, resp));
}

grpc::Status RepositoryServiceImpl::RedoLatestRebase(Ctx*, const RebaseCheckpointRequest* req,
                                                     RebaseCheckpointResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // Differs from the undo only in this false; a change to the arguments belongs in both calls.
  return git_status(restore::apply_latest_restore_point(ctx_, ref.path, ref.id, false, resp));
}

}  // namespace ostrel::git_core::service
