// Restore points around history rewrites. Every risky operation runs inside one:
//
//   auto pending = prepare_restore_point(ctx, repo, id, op, "... checkpoint before");
//   ... run the operation; on failure: cleanup_pending_restore_point(repo, *pending) ...
//   finalize_restore_point(ctx, reopened, id, std::move(*pending), "... after", plan, summary);
//
// Prepare pins the commit before the operation under
// "refs/ostrel/<operation>/<hex seconds>-<uuid>/before"; finalize pins the result under ".../after"
// and saves the record in place of the previous restore point, or drops the pair when nothing
// changed. The previous restore point goes only when a new one replaces it.
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "restore/record.h"

namespace ostrel::git_core::restore {

struct PendingRestorePoint {
  std::string branch_ref;
  std::string before_commit;
  std::string before_ref;
  std::string after_ref;
  std::optional<std::string> upstream_ref;
  std::optional<std::string> before_status_fingerprint;  // set by a reset caller
  // Set by a reset caller that listed the outcome already; finalize walks the status otherwise.
  std::optional<std::string> after_status_fingerprint;
  bool before_commit_reachable_from_upstream = false;
  std::optional<formats::ResetModeRecord> reset_mode;  // set by a reset caller
  formats::RestorePointOperation operation = formats::RestorePointOperation::kRebase;
};

struct HistorySurgeryMetadata {
  std::string kind;
  std::string label;
  std::vector<std::string> affected_commits;
  std::optional<std::string> primary_commit;
};

// The actions of an interactive-rebase plan, numbered as on the wire.
enum class RebaseAction { kPick = 1, kSquash = 2, kFixup = 3, kDrop = 4, kReword = 5 };

struct InteractiveRebasePlanStep {
  std::string commit_id;
  std::string summary;
  std::optional<std::string> new_message;  // reword only
  RebaseAction action = RebaseAction::kPick;
};

// Takes the before-state and writes the before reference. The branch is the checked-out local
// branch, or during a stopped rebase the one its "head-name" file names. `before_commit`, when
// given, is pinned instead of HEAD: a continuation pins the tip from before the whole operation.
// Failures: "This action requires an active local branch.", HEAD errors,
// "GIT.REBASE.CHECKPOINT.REF_FAILED".
Result<PendingRestorePoint> prepare_restore_point(ServiceContext& ctx, git_repository* repo, std::string_view repo_id,
                                                  formats::RestorePointOperation operation,
                                                  std::string_view reflog_text,
                                                  std::optional<std::string> before_commit = std::nullopt);

// Completes a restore point after a successful operation: the record, or none when HEAD (and for a
// reset, the status) did not change, in which case both references are gone.
Result<std::optional<formats::RestorePointRecord>> finalize_restore_point(
    ServiceContext& ctx, git_repository* repo, std::string_view repo_id, PendingRestorePoint pending,
    std::string_view reflog_text, formats::RebasePlanSummaryRecord plan, std::optional<HistorySurgeryMetadata> summary);

// Completes a restore point whose operation ended without the service (a killed service): the
// before reference `before_ref` ("refs/ostrel/<operation>/<stamp>/before") is kept, HEAD becomes
// its after state and the record is saved, as the operation itself would have done.
Result<std::optional<formats::RestorePointRecord>> finish_interrupted_restore_point(
    ServiceContext& ctx, git_repository* repo, std::string_view repo_id, const std::string& before_ref,
    formats::RestorePointOperation operation, const std::string& before_commit);

// Deletes the pending before and after references (after a failed operation).
void cleanup_pending_restore_point(git_repository* repo, const PendingRestorePoint& pending);

// Discards the saved restore point: its references and its record.
void purge_restore_point(const ServiceContext& ctx, git_repository* repo, std::string_view repo_id);

Result<> write_named_ref(git_repository* repo, const std::string& name, const git_oid& target,
                         std::string_view reflog_text);
void delete_ref_if_exists(git_repository* repo, const std::string& name);

// Fingerprint of the checked-out branch and the status listing.
Result<std::string> restore_point_status_fingerprint(ServiceContext& ctx, git_repository* repo);

HistorySurgeryMetadata build_interactive_rebase_surgery_metadata(const std::vector<InteractiveRebasePlanStep>& steps,
                                                                 const formats::RebasePlanSummaryRecord& counts);

}  // namespace ostrel::git_core::restore
