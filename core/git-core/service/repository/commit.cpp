// Commit creation.
#include "service/repository_service.h"
#include "commit/create.h"
#include "repo/registry.h"

namespace ostrel::git_core::service {

grpc::Status RepositoryServiceImpl::GitCommit(Ctx*, const gitclient::v1::CommitRequest* req, gitclient::v1::CommitResponse* resp) {
  repo::RepoRef ref;
  if (auto st = repo::resolve_repo(globals_, *req, repo::kFoundRepoTexts, &ref); !st.ok()) return st;
  return commit::run_git_commit(globals_, ref.path, ref.id, *req, resp);
}

}  // namespace ostrel::git_core::service
