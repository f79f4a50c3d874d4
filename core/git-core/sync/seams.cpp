#include "sync/seams.h"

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

}  // namespace ostrel::git_core::sync
