/*
 * Reaches the history tables held in the service context and, after references change, clears the
 * entries derived from them before bringing the branch index up to date.
 */
#include "history/caches.h"

#include <atomic>

#include "history/branch_index.h"
#include "context/context.h"
#include "base/libgit2.h"
#include "ostrel/common/shared_slot.h"

namespace ostrel::git_core::history {

HistoryCaches& history_caches(ServiceContext& ctx) { return made_on_first_use(ctx.history); }

// Leaves `commit_branches` alone, so a repository whose index is ready stays ready.
void invalidate_repo_ref_caches(ServiceContext& ctx, std::string_view repo_id) {
  HistoryCaches& c = history_caches(ctx);
  std::string key(repo_id);
  c.ahead_behind.erase(key);
  c.metadata.erase(key);
  c.fingerprints.erase(key);
}

Result<> refresh_repo_ref_state(ServiceContext& ctx, const std::filesystem::path& repo_path, std::string_view repo_id,
                                std::string_view code, BranchIndexRefresh how) {
  invalidate_repo_ref_caches(ctx, repo_id);
  // Dropped before the open, so a failure there leaves the repository not ready instead of serving
  // old names; the other mode keeps the entry for `ensure_current` to check.
  if (how == BranchIndexRefresh::kRebuild) BranchSequencer::invalidate(ctx, repo_id);
  Libgit2Error err;
  auto repo = open_repository(repo_path, &err);
  if (!repo) return git_failure("GIT.REPO.OPEN_FAILED", repo_path.string(), err);
  const int rc = how == BranchIndexRefresh::kRebuild ? BranchSequencer::index_branches(ctx, repo->get(), repo_id)
                                                     : BranchSequencer::ensure_current(ctx, repo->get(), repo_id);
  // Only negative results are failures; zero and positive ones pass.
  if (rc < 0) return git_failure(code, repo_path.string(), last_libgit2_error(rc));
  return success();
}

}  // namespace ostrel::git_core::history
