/*
 * Each method forwards one step of a sync to the area of the service that does it, adding the
 * service context where that area needs it. Pull calls them in order: prepare before a rebase,
 * then either cleanup after a failure or finalize after a success, followed by the health check
 * and the submodules.
 */
#include "sync/seams.h"

#include "hooks/proposed_actions.h"
#include "submodule/operations.h"

namespace ostrel::git_core::sync {

Result<std::optional<PendingRestorePoint>> ServiceSyncSeams::prepare_restore_point(git_repository* repo,
                                                                                   std::string_view repo_id,
                                                                                   std::string_view reflog_text) const {
  auto pending =
      restore::prepare_restore_point(ctx_, repo, repo_id, restore::RestorePointOperation::kRebase, reflog_text);
  if (!pending) return std::move(pending).error();
  // A success here holds a restore point in every case; the empty optional is for implementations
  // that take none.
  return std::optional<PendingRestorePoint>(std::move(*pending));
}

Result<> ServiceSyncSeams::finalize_restore_point(git_repository* repo, std::string_view repo_id,
                                                  const PendingRestorePoint& pending,
                                                  std::string_view reflog_text) const {
  // The finished record is not handed on, as the pull only needs to know whether it was made.
  auto record = restore::finalize_restore_point(ctx_, repo, repo_id, pending, reflog_text, {}, std::nullopt);
  if (!record) return std::move(record).error();
  return success();
}

void ServiceSyncSeams::cleanup_restore_point(git_repository* repo, const PendingRestorePoint& pending) const {
  // Nothing is returned, so the pull still reports git's own failure.
  restore::cleanup_pending_restore_point(repo, pending);
}

void ServiceSyncSeams::schedule_environment_health_check(bool enable_hooks, const std::filesystem::path& repo_path,
                                                         std::string_view repo_id, std::string_view head_before,
                                                         std::string_view head_after) const {
  hooks::schedule_environment_health_check(ctx_, enable_hooks, repo_path, repo_id, head_before, head_after);
}

Result<> ServiceSyncSeams::post_operation_submodule_sync(const std::filesystem::path& repo_path,
                                                         std::string_view repo_id) const {
  // The method is const, yet the context can be passed on as mutable because the member is a
  // reference.
  return submodule::post_operation_submodule_sync(ctx_, repo_path, repo_id);
}

}  // namespace ostrel::git_core::sync
