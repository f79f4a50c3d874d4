/*
 * Follow-up steps for a history rewrite, forwarded to the status, history, hooks and submodule
 * code. None returns a result: a failed reference refresh or submodule sync ends as a logged
 * warning.
 */
#include "rewrite/after_change.h"

#include <spdlog/spdlog.h>

#include "history/caches.h"
#include "hooks/proposed_actions.h"
#include "status/invalidate.h"
#include "submodule/operations.h"

namespace ostrel::git_core::rewrite {

void refresh_after_rewrite(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                           std::string_view code) {
  // Done first and without condition, so an error from the reference refresh below cannot keep the
  // status from being invalidated.
  status::invalidate_status(ctx, repo_id);
  if (auto st = history::refresh_repo_ref_state(ctx, path, repo_id, code); !st.ok())
    spdlog::warn("Failed to refresh ref state after history rewrite: {}", st.error().message);
}

void schedule_environment_health_check(ServiceContext& ctx, bool enable_hooks, const std::filesystem::path& path,
                                       std::string_view repo_id, const std::string& head_before,
                                       const std::string& head_after) {
  // Both commit ids are handed on as given; no comparison of them happens here.
  hooks::schedule_environment_health_check(ctx, enable_hooks, path, repo_id, head_before, head_after);
}

void post_operation_submodule_sync(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id) {
  if (auto r = submodule::post_operation_submodule_sync(ctx, path, repo_id); !r)
    spdlog::warn("Submodule autopilot failed: {}", r.error().message);
}

}  // namespace ostrel::git_core::rewrite
