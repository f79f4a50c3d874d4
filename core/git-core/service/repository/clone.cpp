// Cloning: the clone itself, then the same open and registration as OpenRepo.
#include "clone/clone.h"
#include "ostrel/common/rpc/status.h"
#include "service/repository_service.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

grpc::Status RepositoryServiceImpl::CloneRepo(Ctx* ctx, const CloneRequest* req, CloneResponse* resp) {
  const clone::GitCloneFollowUps follow_ups(globals_);
  auto plan = clone::plan_clone(*req);
  if (!plan) return to_grpc_status(plan.error());
  if (auto r = clone::run_clone(globals_, follow_ups, *plan); !r) return to_grpc_status(r.error());
  OpenRepoRequest open;
  open.set_path(plan->path.string());
  OpenRepoResponse opened;
  if (auto st = OpenRepo(ctx, &open, &opened); !st.ok()) return st;
  *resp->mutable_repo_id() = opened.repo_id();
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
