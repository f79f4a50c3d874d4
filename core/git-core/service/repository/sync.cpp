// Fetch, pull, push and checkout.
#include "checkout/checkout.h"
#include "ostrel/common/rpc/status.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "context/replies.h"
#include "status/invalidate.h"
#include "sync/operations.h"
#include "sync/seams.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// A call the caller gave up on (cancelled, or past its deadline) ends its git children at once.
std::function<bool()> call_cancelled(grpc::ServerContext* call) {
  if (!call) return nullptr;
  return [call] { return call->IsCancelled(); };
}

}  // namespace

grpc::Status RepositoryServiceImpl::Fetch(Ctx* call, const SyncRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer_sync(sync::fetch(ctx_, ref.path, ref.id, *req, call_cancelled(call)), resp);
}

grpc::Status RepositoryServiceImpl::Pull(Ctx* call, const SyncRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  auto pulled = sync::pull(ctx_, sync::ServiceSyncSeams(ctx_), ref.path, ref.id, *req, call_cancelled(call));
  // A pull that merged, rebased or stopped on conflicts has changed the files and HEAD: a status
  // cached before it would answer the next snapshot with the tree from before.
  status::invalidate_status(ctx_, ref.id);
  return answer_sync(std::move(pulled), resp);
}

grpc::Status RepositoryServiceImpl::Push(Ctx* call, const SyncRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer_sync(sync::push(ctx_, ref.path, ref.id, *req, call_cancelled(call)), resp);
}

grpc::Status RepositoryServiceImpl::Checkout(Ctx*, const CheckoutRequest* req, CheckoutResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  auto result = checkout::checkout(ctx_, sync::ServiceSyncSeams(ctx_), ref.path, ref.id, *req);
  // After every change the checkout made (its own, the auto-stash's and the pop's), and also when it
  // failed halfway: a snapshot asked right after must see the new HEAD, not a cached answer.
  status::invalidate_status(ctx_, ref.id);
  if (!result) return git_status(std::move(result).error());
  resp->set_message(std::move(*result));
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
