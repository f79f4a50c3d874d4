/*
 * Answers how far HEAD stands from its upstream, from a short-lived cache or by asking afresh.
 * libgit2 finds the checked-out branch and its upstream, while the counting itself is done by a
 * git run through the shared read. Fresh results go into the cache under the repository id, so
 * calls in quick succession cost one computation.
 */
#include "refs/ahead_behind.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "history/caches.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "reads/ahead_behind.h"
#include "repo/registry.h"
#include "repo/remote_config.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::refs {

std::optional<gitclient::v1::AheadBehindResponse> get_cached_ahead_behind(ServiceContext& ctx,
                                                                          std::string_view repo_id) {
  auto entry = history::history_caches(ctx).ahead_behind.get(std::string(repo_id));
  if (!entry) return std::nullopt;
  // An entry of exactly 250 ms still counts. The steady clock keeps changes of the system time
  // from stretching or cutting an entry's life.
  if (ctx.clock->steady_now() - entry->stored_at > std::chrono::milliseconds(250)) return std::nullopt;
  gitclient::v1::AheadBehindResponse r;
  r.set_upstream(entry->upstream);
  r.set_ahead(entry->ahead);
  r.set_behind(entry->behind);
  return r;
}

void cache_ahead_behind(ServiceContext& ctx, std::string_view repo_id,
                        const gitclient::v1::AheadBehindResponse& value) {
  // The time is taken when the value is stored, so the age does not include the time spent
  // computing it.
  history::history_caches(ctx).ahead_behind.put(
      std::string(repo_id), {value.upstream(), value.ahead(), value.behind(), ctx.clock->steady_now()});
}

gitclient::v1::AheadBehindResponse collect_ahead_behind_blocking(const ServiceContext& ctx,
                                                                 const std::filesystem::path& path) {
  gitclient::v1::AheadBehindResponse r;
  auto repo = open_repository(path);
  if (!repo) return r;
  git_reference* head_raw = nullptr;
  // Fails on an unborn branch, for example in a new repository without commits. That is an
  // ordinary state here, so the libgit2 error is cleared and the empty result returned.
  if (git_repository_head(&head_raw, repo->get()) < 0) {
    git_error_clear();
    return r;
  }
  ReferencePtr head(head_raw);
  git_reference* branch_raw = nullptr;
  // On a detached HEAD the shorthand is "HEAD", which normally names no local branch, so the
  // look-up ends in the empty result.
  if (git_branch_lookup(&branch_raw, repo->get(), git_reference_shorthand(head_raw), GIT_BRANCH_LOCAL) < 0) {
    git_error_clear();
    return r;
  }
  ReferencePtr branch(branch_raw);
  git_reference* upstream_raw = nullptr;
  if (repo::lookup_upstream(&upstream_raw, repo->get(), branch_raw) < 0) {
    git_error_clear();
    return r;
  }
  ReferencePtr upstream(upstream_raw);
  std::string name = git_reference_name(upstream_raw);
  if (!is_valid_utf8(name)) return r;
  r.set_upstream(name);
  // The upstream is already set, so a failed count still reports it. HEAD is the left side, which
  // makes "ahead" the commits only HEAD has.
  auto counts = reads::count_ahead_behind([&ctx](const GitRun& run) { return run_git(ctx, run); }, path, "HEAD", name);
  if (!counts) return r;
  // The message fields are 32 bits wide: a count of 3000000000 is reported as 2147483647 instead
  // of wrapping to a negative number.
  r.set_ahead(static_cast<int32_t>(std::min<std::int64_t>(counts->ahead, INT32_MAX)));
  r.set_behind(static_cast<int32_t>(std::min<std::int64_t>(counts->behind, INT32_MAX)));
  return r;
}

Result<> collect_ahead_behind(ServiceContext& ctx, std::string_view repo_id, gitclient::v1::AheadBehindResponse* out) {
  if (auto cached = get_cached_ahead_behind(ctx, repo_id)) {
    *out = *cached;
    return success();
  }
  auto path = repo::repo_path_from_id(ctx, repo_id);
  if (!path) return Error{ErrorCode::kNotFound, "repo"};
  *out = collect_ahead_behind_blocking(ctx, *path);
  // Empty results are stored as well, so a branch without an upstream is not looked up again
  // within the cache time.
  cache_ahead_behind(ctx, repo_id, *out);
  return success();
}

}  // namespace ostrel::git_core::refs
