#include "sync/seams.h"

#include "hooks/proposals.h"

#include <spdlog/spdlog.h>

namespace ostrel::git_core::sync {

Result<std::optional<PendingRestorePoint>> LoggingSyncSeams::prepare_restore_point(git_repository*,
                                                                                  std::string_view repo_id,
                                                                                  std::string_view reflog_text) const {
  spdlog::debug("No restore point store yet; '{}' for {} skipped", reflog_text, repo_id);
  return std::optional<PendingRestorePoint>{};
}

Result<> LoggingSyncSeams::finalize_restore_point(git_repository*, std::string_view repo_id,
                                                  const PendingRestorePoint&, std::string_view reflog_text) const {
  spdlog::debug("No restore point store yet; '{}' for {} skipped", reflog_text, repo_id);
  return success();
}

void LoggingSyncSeams::cleanup_restore_point(git_repository*, const PendingRestorePoint& pending) const {
  spdlog::debug("No restore point store yet; cleanup of {} skipped", pending.before_ref);
}

void LoggingSyncSeams::schedule_environment_health_check(bool enable_hooks, const std::filesystem::path&,
                                                         std::string_view repo_id, std::string_view head_before,
                                                         std::string_view head_after) const {
  if (enable_hooks && head_before != head_after)
    spdlog::debug("No environment health check yet; {} moved from '{}' to '{}'", repo_id, head_before, head_after);
}

Result<> LoggingSyncSeams::post_operation_submodule_sync(const std::filesystem::path&, std::string_view repo_id) const {
  spdlog::debug("No submodule autopilot yet; {} left as it is", repo_id);
  return success();
}

Result<std::optional<PendingRestorePoint>> RestorePointSyncSeams::prepare_restore_point(
    git_repository* repo, std::string_view repo_id, std::string_view reflog_text) const {
  auto pending =
      restore::prepare_history_checkpoint(globals_, repo, repo_id, restore::CheckpointOperation::kRebase, reflog_text);
  if (!pending) return std::move(pending).error();
  return std::optional<PendingRestorePoint>(std::move(*pending));
}

Result<> RestorePointSyncSeams::finalize_restore_point(git_repository* repo, std::string_view repo_id,
                                                       const PendingRestorePoint& pending,
                                                       std::string_view reflog_text) const {
  auto record = restore::finalize_history_checkpoint_with_surgery(globals_, repo, repo_id, pending, reflog_text, {},
                                                                  std::nullopt);
  if (!record) return std::move(record).error();
  return success();
}

void RestorePointSyncSeams::cleanup_restore_point(git_repository* repo, const PendingRestorePoint& pending) const {
  restore::cleanup_pending_history_checkpoint(repo, pending);
}

void RestorePointSyncSeams::schedule_environment_health_check(bool enable_hooks, const std::filesystem::path& repo_path,
                                                             std::string_view repo_id, std::string_view head_before,
                                                             std::string_view head_after) const {
  hooks::schedule_environment_health_check(globals_, enable_hooks, repo_path, repo_id, head_before, head_after);
}

}  // namespace ostrel::git_core::sync
