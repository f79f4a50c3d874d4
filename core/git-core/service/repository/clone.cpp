// Cloning: the clone itself, then the same open and registration as OpenRepo.
#include "clone/clone.h"
#include "ostrel/common/rpc/reply_metadata.h"
#include "ostrel/common/rpc/status.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

grpc::Status RepositoryServiceImpl::CloneRepo(Ctx* rpc_ctx, const CloneRequest* req, CloneResponse* resp) {
  const clone::GitCloneFollowUps follow_ups(ctx_);
  auto plan = clone::plan_clone(*req);
  if (!plan) return git_status(plan.error());
  // Refused as OpenRepo refuses it: a relative destination would land under the service's own
  // working folder, and one that begins with "-" would read as an option of git clone.
  if (auto refused = refuse_request_path(req->path())) return *refused;
  // A call the caller gave up on (cancelled, or past its deadline) ends its git children at once.
  auto cloned = clone::run_clone(ctx_, follow_ups, *plan, [rpc_ctx] { return rpc_ctx && rpc_ctx->IsCancelled(); });
  if (!cloned) return git_status(cloned.error());
  OpenRepoRequest open;
  open.set_path(plan->path.string());
  OpenRepoResponse opened;
  if (auto st = OpenRepo(rpc_ctx, &open, &opened); !st.ok()) return st;
  *resp->mutable_repo_id() = opened.repo_id();
  // The clone is usable and answered as done; what its submodules lacked travels beside it.
  if (!cloned->submodule_failure.empty()) rpc_ctx->AddTrailingMetadata(kSubmoduleFailureKey, cloned->submodule_failure);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
