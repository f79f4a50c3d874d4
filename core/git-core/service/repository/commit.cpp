// Commit creation.
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "commit/create.h"
#include "repo/registry.h"

namespace ostrel::git_core::service {

// Resolves the repository first, so a refused id never reaches the commit. run_git_commit then
// fills the reply itself, and its outcome, good or bad, becomes the bounded status returned here.
grpc::Status RepositoryServiceImpl::GitCommit(Ctx*, const gitclient::v1::CommitRequest* req,
                                              gitclient::v1::CommitResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(git_status(commit::run_git_commit(ctx_, ref.path, ref.id, *req, resp)));
}

}  // namespace ostrel::git_core::service
