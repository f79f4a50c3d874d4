// Submodules: list, add, update, deinit, remove.
#include "base/libgit2.h"
#include "ostrel/common/rpc/status.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "status/invalidate.h"
#include "submodule/operations.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// Every submodule operation may change the superproject's index and files, whether it succeeded
// or stopped halfway: a status cached before it must not answer after it.
grpc::Status answer(ServiceContext& ctx, Result<> done, const char* code, const RepoRef& ref, const char* message,
                    SyncResponse* resp) {
  // The operation has already run by now, as it is evaluated while the arguments of this call are
  // built. Dropping the status earlier would let a reader cache the old state again while the
  // operation was still working. It also stands before the error test, so the failure path cannot
  // skip it.
  status::invalidate_status(ctx, ref.id);
  // Only the message of the domain error is kept; the code and the repository path are put around
  // it.
  if (!done) return bounded_status(git_status(git_failure(code, ref.path.string(), done.error().message)));
  resp->set_message(message);
  return grpc::Status::OK;
}

}  // namespace

// Listing changes nothing, so it does not go through answer and leaves the cached status in place.
grpc::Status RepositoryServiceImpl::ListSubmodules(Ctx*, const ListSubmodulesRequest* req,
                                                   ListSubmodulesResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  auto listed = submodule::collect_submodules(ref.path);
  // The listing's own error is passed on, without a GIT.SUBMODULE code added here.
  if (!listed) return bounded_status(git_status(listed.error()));
  // The listed items are assigned to the reply's messages directly, in their order, and may be
  // moved because the list is local.
  for (auto& s : *listed) *resp->add_submodules() = std::move(s);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::AddSubmodule(Ctx*, const AddSubmoduleRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // The URL comes before the path, and nothing here checks either: a refusal by add_submodule
  // comes back as ADD_FAILED.
  return answer(ctx_, submodule::add_submodule(ctx_, ref.path, req->url(), req->path(), req->force()),
                "GIT.SUBMODULE.ADD_FAILED", ref, "Submodule added", resp);
}

// The request type is shared with deinit and remove, but its force field is not read here.
grpc::Status RepositoryServiceImpl::UpdateSubmodule(Ctx*, const SubmodulePathRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer(ctx_, submodule::update_submodule(ctx_, ref.path, req->path()), "GIT.SUBMODULE.UPDATE_FAILED", ref,
                "Submodule updated", resp);
}

grpc::Status RepositoryServiceImpl::DeinitSubmodule(Ctx*, const SubmodulePathRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer(ctx_, submodule::deinit_submodule(ctx_, ref.path, req->path(), req->force()),
                "GIT.SUBMODULE.DEINIT_FAILED", ref, "Submodule deinitialized", resp);
}

// This has the same shape as DeinitSubmodule; the domain function, the failure code and the
// message are what set them apart, so the three must be changed together.
grpc::Status RepositoryServiceImpl::RemoveSubmodule(Ctx*, const SubmodulePathRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer(ctx_, submodule::remove_submodule(ctx_, ref.path, req->path(), req->force()),
                "GIT.SUBMODULE.REMOVE_FAILED", ref, "Submodule removed", resp);
}

}  // namespace ostrel::git_core::service
