// What every history rewrite does once it changed something: the caches that label commits with
// branches and the status snapshot are stale; and the neighbours that react to a moved HEAD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/context.h"

namespace ostrel::git_core::rewrite {

// Rebuilds the reference state and drops the status caches; a failed refresh is only logged.
void refresh_after_rewrite(ServiceContext& g, const std::filesystem::path& path, std::string_view repo_id,
                           std::string_view code);

// The environment health check after HEAD moved (hooks enabled, HEAD changed). Not built yet:
// logs and does nothing.
void schedule_environment_health_check(bool enable_hooks, const std::filesystem::path& path,
                                       std::string_view repo_id, const std::string& head_before,
                                       const std::string& head_after);

// Brings submodules along after an operation. Not built yet: logs and does nothing.
void post_operation_submodule_sync(const std::filesystem::path& path, std::string_view repo_id);

}  // namespace ostrel::git_core::rewrite
