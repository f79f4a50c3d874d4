// What every history rewrite does once it changed something: the caches that label commits with
// branches and the status snapshot are stale; and the neighbours that react to a moved HEAD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"

namespace ostrel::git_core::rewrite {

// Rebuilds the reference state and drops the status caches; a failed refresh is only logged.
void refresh_after_rewrite(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                           std::string_view code);

// Starts the environment health check in the background when hooks are enabled and HEAD moved.
void schedule_environment_health_check(ServiceContext& ctx, bool enable_hooks, const std::filesystem::path& path,
                                       std::string_view repo_id, const std::string& head_before,
                                       const std::string& head_after);

// Brings clean submodules to their recorded commits; a failure is only logged, the operation
// that moved HEAD has succeeded already.
void post_operation_submodule_sync(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id);

}  // namespace ostrel::git_core::rewrite
