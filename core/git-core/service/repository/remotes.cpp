// Remotes: add, remove, rename, re-point, prune.
#include "ostrel/common/rpc/status.h"
#include "remote/remote_changes.h"
#include "service/repository_service.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// Changes a repository's remotes, one change per call. Each method resolves the repository,
// returns early if that fails, and otherwise maps the remote module's result straight to a gRPC
// status. The response parameters are unnamed and never filled, so success shows only as an OK
// status.
grpc::Status RepositoryServiceImpl::AddRemote(Ctx*, const AddRemoteRequest* req, AddRemoteResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return git_status(remote::add_remote(ctx_, ref.path, req->name(), req->url()));
}

grpc::Status RepositoryServiceImpl::RemoveRemote(Ctx*, const RemoveRemoteRequest* req, RemoveRemoteResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return git_status(remote::remove_remote(ctx_, ref.path, ref.id, req->name()));
}

grpc::Status RepositoryServiceImpl::RenameRemote(Ctx*, const RenameRemoteRequest* req, RenameRemoteResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // Removing, renaming and pruning pass the repository id beside the path; adding and re-pointing
  // need the path alone.
  return git_status(remote::rename_remote(ctx_, ref.path, ref.id, req->name(), req->new_name()));
}

grpc::Status RepositoryServiceImpl::SetRemoteUrl(Ctx*, const SetRemoteUrlRequest* req, SetRemoteUrlResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // URL, push URL and the clear flag go on together as sent; a request that both sets and clears
  // the push URL is settled in set_remote_url.
  return git_status(
      remote::set_remote_url(ctx_, ref.path, req->name(), req->url(), req->push_url(), req->clear_push_url()));
}

grpc::Status RepositoryServiceImpl::PruneRemote(Ctx*, const PruneRemoteRequest* req, PruneRemoteResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return git_status(remote::prune_remote(ctx_, ref.path, ref.id, req->name()));
}

}  // namespace ostrel::git_core::service
