// The RepositoryService of the git service: every method it serves, grouped by area. Each method
// resolves its request, calls the area's domain code and converts the answer; the definitions
// live in service/repository/<area>.cpp. A method not declared here answers UNIMPLEMENTED
// through the generated base class.
#pragma once

#include "ostrel/proto/gitclient.h"
#include "context/context.h"
#include "maintenance/run.h"

namespace ostrel::git_core::service {

class RepositoryServiceImpl final : public gitclient::v1::RepositoryService::Service {
 public:
  explicit RepositoryServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}

  using Ctx = grpc::ServerContext;

  // Opening and initialising repositories (service/repository/open.cpp).
  grpc::Status OpenRepo(Ctx*, const gitclient::v1::OpenRepoRequest*, gitclient::v1::OpenRepoResponse*) override;
  grpc::Status InitRepo(Ctx*, const gitclient::v1::InitRepoRequest*, gitclient::v1::OpenRepoResponse*) override;

  // Status snapshot, summary, stream and the repository epoch (service/repository/status.cpp).
  grpc::Status GetStatus(Ctx*, const gitclient::v1::StatusRequest*,
                         grpc::ServerWriter<gitclient::v1::StatusUpdate>*) override;
  grpc::Status GetStatusSnapshot(Ctx*, const gitclient::v1::StatusRequest*, gitclient::v1::StatusUpdate*) override;
  grpc::Status GetStatusSummary(Ctx*, const gitclient::v1::StatusRequest*, gitclient::v1::StatusSummary*) override;
  grpc::Status GetRepoEpoch(Ctx*, const gitclient::v1::GetRepoEpochRequest*,
                            gitclient::v1::GetRepoEpochResponse*) override;

  // Folder listings of a commit or of the working state (service/repository/tree.cpp).
  grpc::Status GetTreeList(Ctx*, const gitclient::v1::TreeListRequest*, gitclient::v1::TreeListResponse*) override;

  // Staging, unstaging and discarding by path, hunk and change; restoring and deleting paths;
  // the staged diff (service/repository/staging.cpp).
  grpc::Status GitStage(Ctx*, const gitclient::v1::StageRequest*, gitclient::v1::StageResponse*) override;
  grpc::Status GitUnstage(Ctx*, const gitclient::v1::UnstageRequest*, gitclient::v1::UnstageResponse*) override;
  grpc::Status GitStageHunk(Ctx*, const gitclient::v1::StageHunkRequest*, gitclient::v1::StageHunkResponse*) override;
  grpc::Status GitUnstageHunk(Ctx*, const gitclient::v1::UnstageHunkRequest*,
                              gitclient::v1::UnstageHunkResponse*) override;
  grpc::Status GitDiscardHunk(Ctx*, const gitclient::v1::DiscardHunkRequest*,
                              gitclient::v1::DiscardHunkResponse*) override;
  grpc::Status GitStageChange(Ctx*, const gitclient::v1::StageChangeRequest*,
                              gitclient::v1::StageChangeResponse*) override;
  grpc::Status GitUnstageChange(Ctx*, const gitclient::v1::UnstageChangeRequest*,
                                gitclient::v1::UnstageChangeResponse*) override;
  grpc::Status GitDiscardChange(Ctx*, const gitclient::v1::DiscardChangeRequest*,
                                gitclient::v1::DiscardChangeResponse*) override;
  grpc::Status RestorePaths(Ctx*, const gitclient::v1::RestoreRequest*, gitclient::v1::RestoreResponse*) override;
  grpc::Status DeletePaths(Ctx*, const gitclient::v1::DeletePathsRequest*,
                           gitclient::v1::DeletePathsResponse*) override;
  grpc::Status GetStagedDiff(Ctx*, const gitclient::v1::GetStagedDiffRequest*,
                             gitclient::v1::GetStagedDiffResponse*) override;

  // History pages, the history fingerprint and metadata, commit details and the reflog
  // (service/repository/history.cpp).
  grpc::Status GetHistory(Ctx*, const gitclient::v1::HistoryRequest*,
                          grpc::ServerWriter<gitclient::v1::HistoryEntry>*) override;
  grpc::Status GetHistoryBatches(Ctx*, const gitclient::v1::HistoryRequest*,
                                 grpc::ServerWriter<gitclient::v1::HistoryEntryBatch>*) override;
  grpc::Status GetHistoryFingerprint(Ctx*, const gitclient::v1::GetHistoryFingerprintRequest*,
                                     gitclient::v1::GetHistoryFingerprintResponse*) override;
  grpc::Status GetCommitDistribution(Ctx*, const gitclient::v1::GetCommitDistributionRequest*,
                                     gitclient::v1::GetCommitDistributionResponse*) override;
  grpc::Status GetCommitDetails(Ctx*, const gitclient::v1::GetCommitDetailsRequest*,
                                gitclient::v1::CommitDetailsResponse*) override;
  grpc::Status ListReflog(Ctx*, const gitclient::v1::ListReflogRequest*, gitclient::v1::ListReflogResponse*) override;

  // Creating commits (service/repository/commit.cpp).
  grpc::Status GitCommit(Ctx*, const gitclient::v1::CommitRequest*, gitclient::v1::CommitResponse*) override;

  // Branches, tags and ahead/behind counts (service/repository/refs.cpp).
  grpc::Status ListBranches(Ctx*, const gitclient::v1::ListBranchesRequest*,
                            gitclient::v1::ListBranchesResponse*) override;
  grpc::Status GetAheadBehind(Ctx*, const gitclient::v1::AheadBehindRequest*,
                              gitclient::v1::AheadBehindResponse*) override;
  grpc::Status CreateBranch(Ctx*, const gitclient::v1::CreateBranchRequest*,
                            gitclient::v1::CreateBranchResponse*) override;
  grpc::Status DeleteBranch(Ctx*, const gitclient::v1::DeleteBranchRequest*,
                            gitclient::v1::DeleteBranchResponse*) override;
  grpc::Status RenameBranch(Ctx*, const gitclient::v1::RenameBranchRequest*,
                            gitclient::v1::RenameBranchResponse*) override;
  grpc::Status SetBranchUpstream(Ctx*, const gitclient::v1::SetBranchUpstreamRequest*,
                                 gitclient::v1::SetBranchUpstreamResponse*) override;
  grpc::Status ListTags(Ctx*, const gitclient::v1::ListTagsRequest*, gitclient::v1::ListTagsResponse*) override;
  grpc::Status CreateTag(Ctx*, const gitclient::v1::CreateTagRequest*, gitclient::v1::CreateTagResponse*) override;
  grpc::Status DeleteTag(Ctx*, const gitclient::v1::DeleteTagRequest*, gitclient::v1::DeleteTagResponse*) override;

  // Identity and signing settings, globally or per repository (service/repository/config.cpp).
  grpc::Status GetConfig(Ctx*, const gitclient::v1::GetConfigRequest*, gitclient::v1::GetConfigResponse*) override;
  grpc::Status SetConfig(Ctx*, const gitclient::v1::SetConfigRequest*, gitclient::v1::GetConfigResponse*) override;

  // Merge, rebase, cherry-pick, revert, reset and interactive rebase, each inside a restore
  // point (service/repository/rewrite.cpp).
  grpc::Status GitMerge(Ctx*, const gitclient::v1::GitMergeRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status GitRebase(Ctx*, const gitclient::v1::GitRebaseRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status GitCherryPick(Ctx*, const gitclient::v1::GitCherryPickRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status GitRevert(Ctx*, const gitclient::v1::GitRevertRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status GitReset(Ctx*, const gitclient::v1::GitResetRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status PreviewInteractiveRebase(Ctx*, const gitclient::v1::PreviewInteractiveRebaseRequest*,
                                        gitclient::v1::PreviewInteractiveRebaseResponse*) override;
  grpc::Status StartInteractiveRebase(Ctx*, const gitclient::v1::StartInteractiveRebaseRequest*,
                                      gitclient::v1::SyncResponse*) override;

  // The latest restore point, its undo and redo (service/repository/restore.cpp).
  grpc::Status GetLatestRebaseCheckpoint(Ctx*, const gitclient::v1::RebaseCheckpointRequest*,
                                         gitclient::v1::GetLatestRebaseCheckpointResponse*) override;
  grpc::Status UndoLatestRebase(Ctx*, const gitclient::v1::RebaseCheckpointRequest*,
                                gitclient::v1::RebaseCheckpointResponse*) override;
  grpc::Status RedoLatestRebase(Ctx*, const gitclient::v1::RebaseCheckpointRequest*,
                                gitclient::v1::RebaseCheckpointResponse*) override;

  // Fetch, pull, push and checkout (service/repository/sync.cpp).
  grpc::Status Fetch(Ctx*, const gitclient::v1::SyncRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status Pull(Ctx*, const gitclient::v1::SyncRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status Push(Ctx*, const gitclient::v1::SyncRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status Checkout(Ctx*, const gitclient::v1::CheckoutRequest*, gitclient::v1::CheckoutResponse*) override;

  // Adding, removing, renaming, re-pointing and pruning remotes (service/repository/remotes.cpp).
  grpc::Status AddRemote(Ctx*, const gitclient::v1::AddRemoteRequest*, gitclient::v1::AddRemoteResponse*) override;
  grpc::Status RemoveRemote(Ctx*, const gitclient::v1::RemoveRemoteRequest*,
                            gitclient::v1::RemoveRemoteResponse*) override;
  grpc::Status RenameRemote(Ctx*, const gitclient::v1::RenameRemoteRequest*,
                            gitclient::v1::RenameRemoteResponse*) override;
  grpc::Status SetRemoteUrl(Ctx*, const gitclient::v1::SetRemoteUrlRequest*,
                            gitclient::v1::SetRemoteUrlResponse*) override;
  grpc::Status PruneRemote(Ctx*, const gitclient::v1::PruneRemoteRequest*,
                           gitclient::v1::PruneRemoteResponse*) override;

  // The attention summary of many repositories (service/repository/radar.cpp).
  grpc::Status GetRepoRadar(Ctx*, const gitclient::v1::RepoRadarRequest*, gitclient::v1::RepoRadarResponse*) override;

  // Conflict state, resolution, preflight, continue and abort (service/repository/conflicts.cpp).
  grpc::Status GetConflictState(Ctx*, const gitclient::v1::GetConflictStateRequest*,
                                gitclient::v1::GetConflictStateResponse*) override;
  grpc::Status ResolveConflictFile(Ctx*, const gitclient::v1::ResolveConflictFileRequest*,
                                   gitclient::v1::ResolveConflictFileResponse*) override;
  grpc::Status GetConflictPreflight(Ctx*, const gitclient::v1::GetConflictPreflightRequest*,
                                    gitclient::v1::GetConflictPreflightResponse*) override;
  grpc::Status AbortConflictOperation(Ctx*, const gitclient::v1::AbortConflictOperationRequest*,
                                      gitclient::v1::SyncResponse*) override;
  grpc::Status ContinueConflictOperation(Ctx*, const gitclient::v1::ContinueConflictOperationRequest*,
                                         gitclient::v1::SyncResponse*) override;

  // Listing, creating, applying, popping and dropping stashes; a branch from a stash
  // (service/repository/stash.cpp).
  grpc::Status ListStashes(Ctx*, const gitclient::v1::ListStashesRequest*,
                           gitclient::v1::ListStashesResponse*) override;
  grpc::Status CreateStash(Ctx*, const gitclient::v1::CreateStashRequest*,
                           gitclient::v1::StashActionResponse*) override;
  grpc::Status ApplyStash(Ctx*, const gitclient::v1::StashActionRequest*, gitclient::v1::StashActionResponse*) override;
  grpc::Status PopStash(Ctx*, const gitclient::v1::StashActionRequest*, gitclient::v1::StashActionResponse*) override;
  grpc::Status DropStash(Ctx*, const gitclient::v1::StashActionRequest*, gitclient::v1::StashActionResponse*) override;
  grpc::Status BranchFromStash(Ctx*, const gitclient::v1::BranchFromStashRequest*,
                               gitclient::v1::StashActionResponse*) override;

  // Listing, adding, updating, deinitialising and removing submodules
  // (service/repository/submodules.cpp).
  grpc::Status ListSubmodules(Ctx*, const gitclient::v1::ListSubmodulesRequest*,
                              gitclient::v1::ListSubmodulesResponse*) override;
  grpc::Status AddSubmodule(Ctx*, const gitclient::v1::AddSubmoduleRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status UpdateSubmodule(Ctx*, const gitclient::v1::SubmodulePathRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status DeinitSubmodule(Ctx*, const gitclient::v1::SubmodulePathRequest*, gitclient::v1::SyncResponse*) override;
  grpc::Status RemoveSubmodule(Ctx*, const gitclient::v1::SubmodulePathRequest*, gitclient::v1::SyncResponse*) override;

  // The proposed-actions stream of a repository and running a proposed action
  // (service/repository/proposed_actions.cpp).
  grpc::Status StreamProposedActions(Ctx*, const gitclient::v1::ProposedActionsRequest*,
                                     grpc::ServerWriter<gitclient::v1::ProposedActionsNotification>*) override;
  grpc::Status RunProposedAction(Ctx*, const gitclient::v1::RunProposedActionRequest*,
                                 gitclient::v1::RunProposedActionResponse*) override;

  // The hygiene snapshot of the root ignore and attributes files, and saving them
  // (service/repository/hygiene.cpp).
  grpc::Status GetRepoHygiene(Ctx*, const gitclient::v1::GetRepoHygieneRequest*,
                              gitclient::v1::GetRepoHygieneResponse*) override;
  grpc::Status SaveRepoHygiene(Ctx*, const gitclient::v1::SaveRepoHygieneRequest*,
                               gitclient::v1::SaveRepoHygieneResponse*) override;

  // Cloning a repository and opening the clone (service/repository/clone.cpp).
  grpc::Status CloneRepo(Ctx*, const gitclient::v1::CloneRequest*, gitclient::v1::CloneResponse*) override;

 private:
  ServiceContext& ctx_;
};

// The worktree, sparse-checkout, partial-clone and maintenance services of the same process. Each
// answers OperationProgress on success and a gRPC status on failure.

// Linked worktrees: listing with local changes and ahead/behind, creating and removing
// (service/repository/worktree.cpp).
class WorktreeServiceImpl final : public gitclient::v1::WorktreeService::Service {
 public:
  explicit WorktreeServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}
  using Ctx = grpc::ServerContext;
  grpc::Status ListWorktrees(Ctx*, const gitclient::v1::ListWorktreesRequest*,
                             gitclient::v1::ListWorktreesResponse*) override;
  grpc::Status CreateWorktree(Ctx*, const gitclient::v1::CreateWorktreeRequest*,
                              gitclient::v1::OperationProgress*) override;
  grpc::Status DeleteWorktree(Ctx*, const gitclient::v1::DeleteWorktreeRequest*,
                              gitclient::v1::OperationProgress*) override;

 private:
  ServiceContext& ctx_;
};

// Sparse profiles: applied with git, remembered per repository (service/repository/sparse.cpp).
class SparseServiceImpl final : public gitclient::v1::SparseService::Service {
 public:
  explicit SparseServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}
  using Ctx = grpc::ServerContext;
  grpc::Status GetProfile(Ctx*, const gitclient::v1::GetSparseProfileRequest*,
                          gitclient::v1::SparseProfileResponse*) override;
  grpc::Status SetProfile(Ctx*, const gitclient::v1::SetSparseProfileRequest*,
                          gitclient::v1::OperationProgress*) override;
  grpc::Status ListProfiles(Ctx*, const gitclient::v1::ListProfilesRequest*,
                            gitclient::v1::ListProfilesResponse*) override;

 private:
  ServiceContext& ctx_;
};

// Partial-clone settings of a remote (service/repository/partial_clone.cpp).
class PartialCloneServiceImpl final : public gitclient::v1::PartialCloneService::Service {
 public:
  explicit PartialCloneServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}
  using Ctx = grpc::ServerContext;
  grpc::Status Configure(Ctx*, const gitclient::v1::PartialConfigureRequest*,
                         gitclient::v1::OperationProgress*) override;

 private:
  ServiceContext& ctx_;
};

// Maintenance runs with their status file; runs of one repository take turns
// (service/repository/maintenance.cpp).
class MaintenanceServiceImpl final : public gitclient::v1::MaintenanceService::Service {
 public:
  explicit MaintenanceServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}
  using Ctx = grpc::ServerContext;
  grpc::Status Run(Ctx*, const gitclient::v1::MaintenanceRequest*, gitclient::v1::OperationProgress*) override;

 private:
  ServiceContext& ctx_;
  maintenance::RunTurns turns_;
};

}  // namespace ostrel::git_core::service
