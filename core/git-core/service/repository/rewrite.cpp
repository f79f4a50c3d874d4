// History rewrites: merge, rebase, cherry-pick, revert, reset, interactive rebase.
#include "ostrel/common/rpc/status.h"
#include "rewrite/interactive.h"
#include "rewrite/merge.h"
#include "rewrite/replay.h"
#include "rewrite/reset.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "context/replies.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// Starts operations that rewrite history or move the current branch, and previews an interactive
// rebase. Each method resolves the repository, runs one rewrite function and, apart from the
// preview, passes the outcome through answer_sync, which gets the shared response type to fill.
// Cherry-pick, revert and reset then pass that status through with_revision_code together with the
// revisions the request named.
grpc::Status RepositoryServiceImpl::GitMerge(Ctx*, const GitMergeRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer_sync(rewrite::run_merge(ctx_, ref.path, ref.id, *req), resp);
}

grpc::Status RepositoryServiceImpl::GitRebase(Ctx*, const GitRebaseRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  return answer_sync(rewrite::run_rebase(ctx_, ref.path, ref.id, *req), resp);
}

grpc::Status RepositoryServiceImpl::GitCherryPick(Ctx*, const GitCherryPickRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // Gathers the revisions for with_revision_code: the repeated field first, then the single one.
  // Commits [a, b] with commit "c" give [a, b, c]. The single field is added even when empty, so
  // the list always has at least one entry. run_pick does not use this list; it gets both fields
  // separately.
  std::vector<std::string> named(req->commits().begin(), req->commits().end());
  named.push_back(req->commit());
  return with_revision_code(
      answer_sync(rewrite::run_pick(ctx_, ref.path, ref.id, rewrite::PickKind::kCherryPick, req->commit(),
                                    req->commits(), req->no_commit(), req->mainline()),
                  resp),
      ref.path, named);
}

grpc::Status RepositoryServiceImpl::GitRevert(Ctx*, const GitRevertRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  std::vector<std::string> named(req->commits().begin(), req->commits().end());
  named.push_back(req->commit());
  // Same run_pick call as GitCherryPick apart from the kind, so a new request option has to be
  // passed in both. The inner answer_sync runs first, and its status is what with_revision_code
  // receives.
  return with_revision_code(
      answer_sync(rewrite::run_pick(ctx_, ref.path, ref.id, rewrite::PickKind::kRevert, req->commit(), req->commits(),
                                    req->no_commit(), req->mainline()),
                  resp),
      ref.path, named);
}

grpc::Status RepositoryServiceImpl::GitReset(Ctx*, const GitResetRequest* req, SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // The mode goes on as its plain protobuf number, so its meaning is settled in run_reset.
  return with_revision_code(
      answer_sync(rewrite::run_reset(ctx_, ref.path, ref.id, req->target(), static_cast<int>(req->mode())), resp),
      ref.path, {req->target()});
}

grpc::Status RepositoryServiceImpl::PreviewInteractiveRebase(Ctx*, const PreviewInteractiveRebaseRequest* req,
                                                             PreviewInteractiveRebaseResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // Takes no repository id, unlike the calls that run a rewrite, and answers with its own response
  // type, hence no answer_sync.
  auto preview = rewrite::collect_interactive_rebase_preview(ctx_, ref.path, req->start_commit());
  if (!preview.ok()) return git_status(preview.error());
  *resp = std::move(*preview);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::StartInteractiveRebase(Ctx*, const StartInteractiveRebaseRequest* req,
                                                           SyncResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // The whole request is handed over, as for merge and rebase, so new request fields reach the
  // rewrite code without a change here.
  return answer_sync(rewrite::run_interactive_rebase(ctx_, ref.path, ref.id, *req), resp);
}

}  // namespace ostrel::git_core::service
