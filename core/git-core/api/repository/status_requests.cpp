// Status snapshot, summary and stream, the repository epoch and the tree listing.
#include <spdlog/spdlog.h>

#include "api/repository_service.h"
#include "logic/history_metadata.h"
#include "logic/libgit2.h"
#include "logic/state.h"
#include "logic/status_snapshot.h"
#include "logic/status_store.h"
#include "logic/status_stream.h"
#include "logic/tree_list.h"

namespace ostrel::git_core {

using namespace gitclient::v1;

grpc::Status VavOved::GetStatusSnapshot(Ctx*, const StatusRequest* req, StatusUpdate* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(globals_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  status::SnapshotOrClean result;
  if (auto st = status::collect_status_snapshot_or_clean(globals_, ref.id, ref.path.string(), &result); !st.ok()) {
    return st;
  }
  resp->mutable_repo_id()->set_value(ref.id);
  // The call gives one reply rather than a stream, so the sequence number is fixed at 1.
  resp->set_seq(1);
  // The else branch reads clean without a check, so a successful collection must have set one of
  // the two. A clean tree is answered with its head_ref and an empty change list.
  if (result.snapshot) {
    resp->set_head_ref(result.snapshot->head_ref);
    resp->mutable_changes()->Reserve(static_cast<int>(result.snapshot->changes.size()));
    for (const auto& c : result.snapshot->changes) *resp->add_changes() = c;
  } else {
    resp->set_head_ref(result.clean->head_ref);
  }
  return grpc::Status::OK;
}

grpc::Status VavOved::GetStatusSummary(Ctx*, const StatusRequest* req, StatusSummary* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(globals_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  status::Summary summary;
  // The response is filled only after this succeeds, so a failed collection leaves it untouched.
  if (auto st = status::collect_status_summary_cached(globals_, ref.id, ref.path.string(), &summary); !st.ok()) {
    return st;
  }
  resp->mutable_repo_id()->set_value(ref.id);
  resp->set_head_ref(summary.head_ref);
  resp->set_change_count(summary.change_count);
  resp->set_dirty(summary.dirty);
  return grpc::Status::OK;
}

grpc::Status VavOved::GetStatus(Ctx* ctx, const StatusRequest* req, grpc::ServerWriter<StatusUpdate>* writer) {
  RepoRef ref;
  if (auto st = resolve_repo(globals_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  // The stream loop sees gRPC only through these two callbacks: one polls for cancellation, the
  // other sends an update and returns false once the stream is broken. Both capture pointers that
  // belong to this call, so neither may be kept after the method returns.
  status::StreamIo io{[ctx] { return ctx->IsCancelled(); },
                      [writer](const StatusUpdate& u) { return writer->Write(u); }};
  return status::run_status_stream(globals_, ref.id, ref.path.string(), io);
}

grpc::Status VavOved::GetRepoEpoch(Ctx*, const GetRepoEpochRequest* req, GetRepoEpochResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(globals_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  auto meta = load_history_metadata(globals_, ref.id, ref.path);
  if (!meta) return {grpc::StatusCode::INTERNAL, meta.error};
  resp->set_timestamp(meta->root_epoch);
  return grpc::Status::OK;
}

grpc::Status VavOved::GetTreeList(Ctx*, const TreeListRequest* req, TreeListResponse* resp) {
  if (!req->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id"};
  spdlog::info("get_tree_list called for repo_id: {}, sha: {}, path: '{}'", req->repo_id().value(), req->commit_sha(),
               req->path());
  RepoRef ref;
  if (auto st = resolve_repo(globals_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  std::string revision = req->commit_sha();
  std::string key;
  // "WIP" is not looked up as a revision. It reaches collect_tree_list as it stands and leaves key
  // empty, so its listing is neither read from the cache nor stored there.
  if (revision != "WIP") {
    // Listings are kept per commit id: a branch name moves, the commit it named does not.
    Libgit2Error err;
    auto repo = open_repository(ref.path, &err);
    if (!repo) return {grpc::StatusCode::INTERNAL, libgit2_error_text(err)};
    git_object* raw = nullptr;
    // The revision may be a branch, a tag or a shortened id; one that does not resolve is answered
    // as INTERNAL.
    int rc = git_revparse_single(&raw, repo->get(), revision.c_str());
    if (rc != 0) return {grpc::StatusCode::INTERNAL, libgit2_error_text(last_libgit2_error(rc))};
    ObjectPtr obj(raw);
    git_object* peeled = nullptr;
    // An annotated tag is followed to its commit, while a blob or tree id fails here. Peeling
    // gives a separate object even when the input is already a commit, so both need their own
    // owner.
    rc = git_object_peel(&peeled, obj.get(), GIT_OBJECT_COMMIT);
    if (rc != 0) return {grpc::StatusCode::INTERNAL, libgit2_error_text(last_libgit2_error(rc))};
    ObjectPtr commit(peeled);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, git_object_id(commit.get()));
    revision = hex;
    // For repository r1 and path src the key is "r1:", the full commit id, then ":src". A branch
    // and a tag naming the same commit therefore share one entry.
    key = ref.id + ":" + revision + ":" + req->path();
    if (auto hit = status_caches(globals_).trees.get(key)) {
      for (auto& e : *hit) *resp->add_entries() = std::move(e);
      return grpc::Status::OK;
    }
  }
  // The revision is now "WIP" or a full commit id, so a branch that moves after the lookup does
  // not change which commit is listed.
  auto listed = collect_tree_list(ref.path, revision, req->path());
  if (!listed) return {grpc::StatusCode::INTERNAL, listed.error};
  // This must come before the loop below, which moves the entries out of the list.
  if (!key.empty()) status_caches(globals_).trees.put(key, *listed);
  for (auto& e : *listed) *resp->add_entries() = std::move(e);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core
