// Status snapshot, summary and stream, and the repository epoch.
#include <spdlog/spdlog.h>

#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "history/metadata.h"
#include "base/libgit2.h"
#include "repo/registry.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "status/stream.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// The calls here read a repository's state and leave it as it is. Each resolves the repository
// with kFoundRepoTexts, lets the domain code work on its id and path, and converts the outcome.
// The unary calls collect into a local value first and fill the reply only once that succeeded.
// GetStatus instead lends the open stream to the status loop through two callbacks, and the loop's
// result becomes the final status of the call.
grpc::Status RepositoryServiceImpl::GetStatusSnapshot(Ctx*, const StatusRequest* req, StatusUpdate* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  status::SnapshotOrClean result;
  // An OK return has to leave either result.snapshot or result.clean set: the else branch below
  // reads clean without testing it.
  if (auto st = status::collect_status_snapshot_or_clean(ctx_, ref.id, ref.path.string(), &result); !st.ok()) {
    return git_status(st);
  }
  resp->mutable_repo_id()->set_value(ref.id);
  // A constant, since this call answers with one update: two windows of the same status both carry
  // 1, and only the fingerprint tells whether they belong together.
  resp->set_seq(1);
  if (result.snapshot) {
    resp->set_head_ref(result.snapshot->head_ref);
    // A status of many changes crosses in windows; each names its snapshot, so a caller gathering
    // them sees when the status changed in between.
    status::ChangeWindow window;
    window.offset = req->changes_offset();
    window.limit = req->changes_limit();
    status::fill_status_window(result.snapshot->changes, window, resp);
    resp->set_changes_fingerprint(result.snapshot->fingerprint);
  } else {
    // A clean answer carries no changes and no fingerprint, just the repository id, seq and head
    // ref.
    resp->set_head_ref(result.clean->head_ref);
  }
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetStatusSummary(Ctx*, const StatusRequest* req, StatusSummary* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  status::Summary summary;
  if (auto st = status::collect_status_summary_cached(ctx_, ref.id, ref.path.string(), &summary); !st.ok()) {
    return git_status(st);
  }
  resp->mutable_repo_id()->set_value(ref.id);
  resp->set_head_ref(summary.head_ref);
  resp->set_change_count(summary.change_count);
  resp->set_dirty(summary.dirty);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetStatus(Ctx* rpc_ctx, const StatusRequest* req,
                                              grpc::ServerWriter<StatusUpdate>* writer) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  // The callbacks hold plain pointers to objects gRPC keeps only until this handler returns, so
  // the loop must not use them after that. Write returns false once the stream can take no more
  // messages.
  status::StreamIo io{[rpc_ctx] { return rpc_ctx->IsCancelled(); },
                      [writer](const StatusUpdate& u) { return writer->Write(u); }};
  return git_status(status::run_status_stream(ctx_, ref.id, ref.path.string(), io));
}

grpc::Status RepositoryServiceImpl::GetRepoEpoch(Ctx*, const GetRepoEpochRequest* req, GetRepoEpochResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  auto meta = history::load_history_metadata(ctx_, ref.id, ref.path);
  if (!meta) return git_status(meta.error());
  resp->set_timestamp(meta->root_epoch);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
