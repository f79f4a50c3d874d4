/*
 * Builds an entry for each requested repository, several at a time, and gathers them into one
 * response. collect_repo_radar deals the identifiers out to workers, and each worker calls
 * collect_repo_radar_entry, which reads status and ahead/behind counts itself and the rest through
 * RadarSources. Failures of the first two end up in the entry's error text, while a source that
 * returns none just leaves its fields unset. Order matters within an entry: the counts and
 * upstream must be set before the merge prediction is decided, and the dirty flag before
 * submodules are counted.
 */
#include "radar/radar.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include "base/libgit2.h"
#include "ostrel/common/parallel.h"
#include "ostrel/common/text.h"
#include "conflicts/preflight.h"
#include "conflicts/state.h"
#include "refs/ahead_behind.h"
#include "repo/registry.h"
#include "restore/record.h"
#include "restore/undo.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "submodule/operations.h"

namespace ostrel::git_core::radar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace gitclient::v1;

// The steady clock does not follow changes of the system time, so the difference is never negative
// and the unsigned cast holds.
uint64_t ms_since(Clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

const char* conflict_operation_name(ConflictOperation op) {
  switch (op) {
    case CONFLICT_OPERATION_MERGE: return "Merge";
    case CONFLICT_OPERATION_CHERRY_PICK: return "CherryPick";
    case CONFLICT_OPERATION_REVERT: return "Revert";
    case CONFLICT_OPERATION_REBASE: return "Rebase";
    default: return "Unspecified";
  }
}

const char* restore_point_operation_name(RebaseOperationKind kind) {
  switch (kind) {
    case REBASE_OPERATION_KIND_REBASE: return "Rebase";
    case REBASE_OPERATION_KIND_INTERACTIVE_REBASE: return "InteractiveRebase";
    case REBASE_OPERATION_KIND_CHERRY_PICK: return "CherryPick";
    case REBASE_OPERATION_KIND_REVERT: return "Revert";
    case REBASE_OPERATION_KIND_RESET: return "Reset";
    case REBASE_OPERATION_KIND_MERGE: return "Merge";
    // Unnamed kinds give an empty text here, unlike conflict_operation_name, which answers
    // "Unspecified".
    default: return "";
  }
}

const char* reset_mode_name(ResetMode mode) {
  switch (mode) {
    case RESET_MODE_SOFT: return "Soft";
    case RESET_MODE_MIXED: return "Mixed";
    case RESET_MODE_HARD: return "Hard";
    default: return "";
  }
}

}  // namespace

std::optional<ConflictSummary> DefaultRadarSources::conflict_state(const std::filesystem::path& path) const {
  auto state = conflicts::collect_conflict_state(*ctx_, path);
  if (!state) return std::nullopt;
  ConflictSummary out;
  out.active = state->active();
  out.count = static_cast<uint32_t>(state->conflicts_size());
  out.operation = conflict_operation_name(state->operation());
  return out;
}

std::optional<std::vector<std::string>> DefaultRadarSources::merge_conflict_paths(git_repository* repo,
                                                                                  const std::string& upstream) const {
  auto report = conflicts::preflight_merge_conflicts(*ctx_, repo, "HEAD", upstream);
  if (!report) return std::nullopt;
  // None means the prediction failed, an empty list that it reported no conflicts.
  // collect_repo_radar_entry treats both as nothing to show.
  if (report->status() != CONFLICT_PREFLIGHT_STATUS_CONFLICTS) return std::vector<std::string>{};
  return std::vector<std::string>(report->conflicting_paths().begin(), report->conflicting_paths().end());
}

std::optional<RestorePointSummary> DefaultRadarSources::restore_point(git_repository* repo,
                                                                      std::string_view repo_id) const {
  auto record = restore::load_restore_point_record(*ctx_, repo_id);
  if (!record) return std::nullopt;
  // The stored record alone does not fill the summary; undo, redo and the names come from the
  // message built from it and the open repository.
  auto payload = restore::restore_point_message(*ctx_, repo, *record);
  RestorePointSummary out;
  out.can_undo = payload.can_undo();
  out.can_redo = payload.can_redo();
  out.operation = restore_point_operation_name(payload.operation());
  out.reset_mode = reset_mode_name(payload.reset_mode());
  return out;
}

std::optional<uint32_t> DefaultRadarSources::dirty_submodule_count(const std::filesystem::path& path) const {
  auto listed = submodule::collect_submodules(path);
  if (!listed) return std::nullopt;
  return static_cast<uint32_t>(
      std::count_if(listed->begin(), listed->end(), [](const Submodule& s) { return s.is_dirty(); }));
}

uint32_t radar_permits(uint32_t max_concurrency) {
  // 0 gives 4, 3 stays 3 and 20 is cut to 8.
  return max_concurrency == 0 ? 4u : std::min<uint32_t>(max_concurrency, 8u);
}

RepoRadarEntry collect_repo_radar_entry(ServiceContext& ctx, const RadarSources& sources, std::string_view repo_id) {
  const auto start = Clock::now();
  RepoRadarEntry entry;
  entry.mutable_repo_id()->set_value(std::string(repo_id));
  auto path = repo::repo_path_from_id(ctx, repo_id);
  // An unknown id still yields an entry with its id, error and time, so the response keeps one
  // entry per requested id.
  if (!path) {
    entry.set_error("repo not found");
    entry.set_elapsed_ms(ms_since(start));
    return entry;
  }
  const std::string id(repo_id), path_text = path->string();
  // The status summary here, the ahead/behind counts alongside it.
  status::Summary summary;
  // The first callable returns its own response by value and the second fills summary, so neither
  // writes a local the other uses. Both hold references to locals, so run_beside must not return
  // before both have ended.
  auto [counts, summarised] = run_beside(
      [&ctx, &id] {
        AheadBehindResponse ab;
        auto r = refs::collect_ahead_behind(ctx, id, &ab);
        return std::pair{std::move(r), std::move(ab)};
      },
      [&] { return status::collect_status_summary_cached(ctx, id, path_text, &summary); });
  std::vector<std::string> failures;
  if (const auto& r = summarised; r) {
    entry.set_head_ref(summary.head_ref);
    entry.set_change_count(summary.change_count);
    entry.set_dirty(summary.dirty);
  } else {
    failures.push_back(r.error().message);
  }
  auto& [ab_result, ab] = counts;
  if (ab_result) {
    // A negative count is raised to 0 first; cast directly, -1 would become 4294967295.
    entry.set_ahead(static_cast<uint32_t>(std::max(0, ab.ahead())));
    entry.set_behind(static_cast<uint32_t>(std::max(0, ab.behind())));
    entry.set_upstream(ab.upstream());
  } else {
    failures.push_back(ab_result.error().message);
  }
  // Read back from the entry, so it is false as well when the counts failed and no upstream was
  // set.
  entry.set_has_upstream(!trim_unicode_white_space(entry.upstream()).empty());

  // A failed open is not added to the failures; it only skips the merge prediction and the restore
  // point.
  auto repo = open_repository(*path);
  // Only diverged branches can conflict: at 2 ahead and 0 behind there is nothing to merge, and at
  // 0 ahead and 2 behind the merge is a fast-forward.
  if (entry.ahead() > 0 && entry.behind() > 0 && entry.has_upstream() && repo) {
    if (auto paths = sources.merge_conflict_paths(repo->get(), entry.upstream()); paths && !paths->empty()) {
      entry.set_potential_conflict_active(true);
      entry.set_potential_conflict_count(static_cast<uint32_t>(paths->size()));
      entry.set_potential_conflict_target(entry.upstream());
      for (auto& p : *paths) entry.add_potential_conflict_paths(std::move(p));
    }
  }
  if (auto conflict = sources.conflict_state(*path)) {
    entry.set_conflict_active(conflict->active);
    entry.set_conflict_count(conflict->count);
    entry.set_conflict_operation(conflict->operation);
  }
  if (repo) {
    if (auto cp = sources.restore_point(repo->get(), repo_id)) {
      entry.set_checkpoint_available(true);
      entry.set_checkpoint_can_undo(cp->can_undo);
      entry.set_checkpoint_can_redo(cp->can_redo);
      entry.set_checkpoint_operation(cp->operation);
      entry.set_checkpoint_reset_mode(cp->reset_mode);
    }
  }
  // Submodules are looked at only for a dirty repository. A failed status summary leaves dirty
  // false, so the count is then skipped too.
  if (entry.dirty())
    if (auto n = sources.dirty_submodule_count(*path)) entry.set_submodule_dirty_count(*n);
  std::string error;
  // The status failure comes first: "a" and "b" become "a | b".
  for (const auto& f : failures) error += (error.empty() ? "" : " | ") + f;
  entry.set_error(error);
  entry.set_elapsed_ms(ms_since(start));
  return entry;
}

Result<RepoRadarResponse> collect_repo_radar(ServiceContext& ctx, const RadarSources& sources,
                                             const RepoRadarRequest& req) {
  const auto start = Clock::now();
  const int n = req.repo_ids_size();
  // The slots exist before the workers start and each index is handed out once, so workers write
  // to different elements without a lock, and request order holds whoever finishes first.
  std::vector<RepoRadarEntry> entries(static_cast<size_t>(n));
  std::atomic<int> next{0};
  std::mutex failure_mutex;
  std::optional<std::string> failure;
  {
    // Each worker holds one permit and takes the next identifier in request order.
    const uint32_t workers = std::min<uint32_t>(radar_permits(req.max_concurrency()), static_cast<uint32_t>(n));
    run_in_parallel(workers, [&](std::size_t) {
      // With n = 2, fetch_add returns 0 and 1 to whichever workers ask first; later calls return 2
      // or more and end their loops.
      for (int i; (i = next.fetch_add(1)) < n;) {
        try {
          entries[static_cast<size_t>(i)] = collect_repo_radar_entry(ctx, sources, req.repo_ids(i).value());
        } catch (const std::exception& e) {
          std::lock_guard lock(failure_mutex);
          // Only the first message is kept. Raising next to n stops new identifiers from being
          // taken, while entries already under way run to their end.
          if (!failure) failure = e.what();
          next.store(n);
        }
      }
    });
  }
  // An exception discards the whole call, whereas a failure noted in an entry does not. failure
  // and entries are read without a lock from here on, so the workers must have finished.
  if (failure) return internal_error(*failure);
  RepoRadarResponse resp;
  uint32_t failed = 0;
  for (auto& e : entries) {
    // The error has to be read before the entry is moved into the response. An entry with some
    // parts filled in counts as failed as soon as its error text is not blank.
    if (!trim_unicode_white_space(e.error()).empty()) ++failed;
    *resp.add_entries() = std::move(e);
  }
  // Counts every requested id, failed ones included: three ids with one unknown give 3 scanned and
  // 1 failed.
  resp.set_scanned_count(static_cast<uint32_t>(n));
  resp.set_failed_count(failed);
  resp.set_elapsed_ms(ms_since(start));
  return resp;
}

}  // namespace ostrel::git_core::radar
