#include "rewrite/after_change.h"

#include <spdlog/spdlog.h>

#include "history/caches.h"
#include "status/invalidate.h"

namespace ostrel::git_core::rewrite {

void refresh_after_rewrite(ServiceContext& g, const std::filesystem::path& path, std::string_view repo_id,
                           std::string_view code) {
  status::invalidate_status(g, repo_id);
  if (auto st = history::refresh_repo_ref_state(g, path, repo_id, code); !st.ok())
    spdlog::warn("Failed to refresh ref state after history rewrite: {}", st.error().message);
}

void schedule_environment_health_check(bool enable_hooks, const std::filesystem::path& path,
                                       std::string_view repo_id, const std::string& head_before,
                                       const std::string& head_after) {
  if (!enable_hooks || head_before == head_after) return;
  spdlog::debug("Environment health check not available; skipped repo_id={} path={}", repo_id, path.string());
}

void post_operation_submodule_sync(const std::filesystem::path& path, std::string_view repo_id) {
  spdlog::debug("Submodule autopilot not available; skipped repo_id={} path={}", repo_id, path.string());
}

}  // namespace ostrel::git_core::rewrite
