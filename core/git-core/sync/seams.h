// Steps of a sync that belong to other areas of the service: the restore point around a rebasing
// pull, the environment health check after HEAD moved, and the submodule follow-up of a pull.
// The service hands the sync code `ServiceSyncSeams`; tests may hand their own.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "restore/restore_point.h"

namespace ostrel::git_core::sync {

// A restore point taken before a history rewrite and not yet completed.
using PendingRestorePoint = restore::PendingRestorePoint;

class SyncSeams {
 public:
  virtual ~SyncSeams() = default;
  // Takes the restore point before a rebasing pull; its failure fails the pull unchanged.
  // None: the implementation takes no restore point.
  virtual Result<std::optional<PendingRestorePoint>> prepare_restore_point(git_repository* repo,
                                                                           std::string_view repo_id,
                                                                           std::string_view reflog_text) const = 0;
  // Completes it after the pull succeeded; its failure fails the pull unchanged.
  virtual Result<> finalize_restore_point(git_repository* repo, std::string_view repo_id,
                                          const PendingRestorePoint& pending, std::string_view reflog_text) const = 0;
  // Removes it after the pull failed (both references, where they exist).
  virtual void cleanup_restore_point(git_repository* repo, const PendingRestorePoint& pending) const = 0;
  // Returns at once; the check runs in the background only when `enable_hooks` and HEAD moved.
  virtual void schedule_environment_health_check(bool enable_hooks, const std::filesystem::path& repo_path,
                                                 std::string_view repo_id, std::string_view head_before,
                                                 std::string_view head_after) const = 0;
  // Brings submodules along after a pull; its failure is only logged by the caller.
  virtual Result<> post_operation_submodule_sync(const std::filesystem::path& repo_path,
                                                 std::string_view repo_id) const = 0;
};

// The rebasing pull's restore point is the service's restore point, so undo and redo reach it;
// the health check proposes the repository's matching rules and guidance after HEAD moved; clean
// submodules follow their recorded commits.
class ServiceSyncSeams final : public SyncSeams {
 public:
  explicit ServiceSyncSeams(ServiceContext& ctx) : ctx_(ctx) {}
  Result<std::optional<PendingRestorePoint>> prepare_restore_point(git_repository* repo, std::string_view repo_id,
                                                                   std::string_view reflog_text) const override;
  Result<> finalize_restore_point(git_repository* repo, std::string_view repo_id, const PendingRestorePoint& pending,
                                  std::string_view reflog_text) const override;
  void cleanup_restore_point(git_repository* repo, const PendingRestorePoint& pending) const override;
  void schedule_environment_health_check(bool enable_hooks, const std::filesystem::path& repo_path,
                                         std::string_view repo_id, std::string_view head_before,
                                         std::string_view head_after) const override;
  Result<> post_operation_submodule_sync(const std::filesystem::path& repo_path,
                                         std::string_view repo_id) const override;

 private:
  ServiceContext& ctx_;
};

}  // namespace ostrel::git_core::sync
