#include "status/stream.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <array>
#include <thread>

#include "context/context.h"
#include "status/index_refresh.h"
#include "status/indexer_feed.h"
#include "status/indexer_probe.h"
#include "status/partial.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::status {

namespace fs = std::filesystem;

namespace {

// Where the repository registered at `repo_path` keeps its files and its git data. A ".git" there
// (a folder, or a file naming one) answers without opening the repository; without one (a git
// folder registered itself, its tree named by core.worktree) the opened repository says.
struct Folders {
  std::string tree;
  std::optional<fs::path> git_dir;
};

std::optional<fs::path> git_dir_of(const std::string& repo_path, const fs::path& candidate, fs::file_status st) {
  if (fs::is_directory(st)) return candidate;
  if (!fs::is_regular_file(st)) return std::nullopt;
  auto text = read_file(candidate);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  std::optional<fs::path> found;
  for_each_line(*text, [&](std::size_t, std::string_view line) {
    if (line.size() < 7 || line.substr(0, 7) != "gitdir:") return false;
    fs::path dir(std::string(trim_unicode_white_space(line.substr(7))));
    found = dir.is_absolute() ? dir : fs::path(repo_path) / dir;
    return true;
  });
  return found;
}

Folders folders_of(const std::string& repo_path) {
  const fs::path candidate = fs::path(repo_path) / ".git";
  std::error_code ec;
  auto st = fs::status(candidate, ec);
  if (fs::exists(st)) return {repo_path, git_dir_of(repo_path, candidate, st)};
  auto repo = open_repository(repo_path);
  if (!repo) return {repo_path, std::nullopt};
  const char* workdir = git_repository_workdir(repo->get());
  return {workdir ? libgit2_folder(workdir) : repo_path, fs::path(libgit2_folder(git_repository_path(repo->get())))};
}

SignalPaths signal_paths_in(const ServiceContext& ctx, const Folders& folders, const std::string& repo_id) {
  SignalPaths p;
  if (const auto& dir = folders.git_dir) {
    p.head = *dir / "HEAD";
    p.index = *dir / "index";
  }
  p.indexer = indexer_snapshot_path(ctx, repo_id);
  return p;
}

struct StreamCounter {
  std::atomic<int>& n;
  explicit StreamCounter(std::atomic<int>& c) : n(c) { ++n; }
  ~StreamCounter() { --n; }
};

}  // namespace

SignalPaths resolve_status_signal_paths(const ServiceContext& ctx, const std::string& repo_path,
                                        const std::string& repo_id) {
  return signal_paths_in(ctx, folders_of(repo_path), repo_id);
}

FileStamp file_signal_stamp(const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) return std::nullopt;
  int64_t ms = 0;
  if (st.st_mtim.tv_sec >= 0) ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return std::make_pair(static_cast<uint64_t>(st.st_size), ms);
}

Result<> run_status_stream(ServiceContext& ctx, const std::string& repo_id, const std::string& repo_path,
                           const StreamIo& io, const StreamTiming& timing) {
  using Clock = std::chrono::steady_clock;
  StreamCounter counter(status_caches(ctx).open_streams);
  const Folders folders = folders_of(repo_path);
  const SignalPaths paths = signal_paths_in(ctx, folders, repo_id);
  // The indexer watches the folder it is named: the tree, never a git folder registered in its place.
  IndexerFeed feed(indexer_address(), repo_id, folders.tree);
  uint64_t feed_seen = 0, feed_paths_seen = 0;
  std::optional<std::array<FileStamp, 3>> last_signals;
  auto last_check = Clock::now() - std::chrono::seconds(2);
  std::optional<std::string> last_probe, last_sent;
  uint64_t seq = 1;
  auto next_tick = Clock::now();
  StreamListing listing;

  while (true) {
    // Wait for the tick or for a batch of the indexer, noticing a departed client while waiting
    // so no stream outlives it.
    bool fed = false;
    while (true) {
      if (io.cancelled()) return success();
      auto now = Clock::now();
      if (now >= next_tick) break;
      auto state = feed.wait_for_change(feed_seen, std::min<Clock::time_point>(next_tick, now + timing.cancel_poll));
      if (state.generation != feed_seen) {
        fed = true;
        break;
      }
    }
    if (fed) {
      // One look for a whole batch (it comes in several messages), and for a flood of batches
      // (a checkout, a build) one look once it is over.
      auto until = Clock::now() + timing.longest_quiet_wait;
      auto state = feed.state();
      while (!io.cancelled()) {
        auto quiet = state.paths - feed_paths_seen >= kRefreshAfterPaths ? timing.flood_quiet : timing.batch_quiet;
        auto next = feed.wait_for_change(state.generation, std::min(until, Clock::now() + quiet));
        if (next.generation == state.generation || Clock::now() >= until) break;
        state = next;
      }
    }
    auto now = Clock::now();
    if (!fed) {
      next_tick += timing.period;
      if (next_tick <= now) {  // missed ticks are skipped, not delivered in a burst
        auto behind = (now - next_tick) / timing.period + 1;
        next_tick += behind * timing.period;
      }
    }

    std::array<FileStamp, 3> signals{file_signal_stamp(paths.head), file_signal_stamp(paths.index),
                                     file_signal_stamp(paths.indexer)};
    IndexerFeed::State state = feed.state();
    if (last_signals && *last_signals == signals && state.generation == feed_seen) {
      auto threshold = state.live ? timing.followed_recheck : last_probe ? timing.dirty_recheck : timing.clean_recheck;
      if (now - last_check < threshold) continue;
    }
    last_signals = signals;
    last_check = now;
    feed_seen = state.generation;
    if (state.paths - feed_paths_seen >= kRefreshAfterPaths) {
      // Many files changed at once, most often only in their time stamps: kept in the index, the
      // refreshed stat data spares every later listing from reading all of them again.
      refresh_index_stat_data(ctx, repo_path);
      signals[1] = file_signal_stamp(paths.index);
      last_signals = signals;
    }
    feed_paths_seen = state.paths;
    // Taken before the listing: a change named later is looked at by the next one.
    listing.changed = feed.take_changed(kMaxPartialPaths);
    // The indexer leaves out what the tree's ignore rules match unless the repository it finds in
    // the tree tracks it; a tree without a ".git" (its git folder registered in its place) shows it
    // no repository, so a tracked file such a rule matches (a dotfiles tree ignoring "*") changes
    // unnamed. That tree is listed whole.
    if (folders.tree != repo_path) listing.changed.reset();

    StreamTick tick;
    Result<> st = collect_status_stream_tick(ctx, repo_path, repo_id, last_probe, &tick, &listing);
    if (!st.ok()) {
      spdlog::warn("Failed to collect status stream tick: {}", st.error().message);
      return st;
    }
    gitclient::v1::StatusUpdate update;
    std::string text;
    switch (tick.kind) {
      case StreamTick::Kind::Unchanged: continue;
      case StreamTick::Kind::Clean: {
        last_probe.reset();
        std::tie(update, text) = build_clean_status_update(repo_id, seq, tick.summary);
        break;
      }
      case StreamTick::Kind::Cached:
      case StreamTick::Kind::Computed: {
        last_probe = tick.probe_fingerprint;
        std::shared_ptr<const Snapshot> snap;
        if (tick.kind == StreamTick::Kind::Cached) {
          snap = tick.cached;
          cache_status_snapshot(ctx, repo_id, snap, tick.listed);
        } else {
          snap = finalize_status_snapshot(ctx, repo_id, repo_path, tick.probe_fingerprint, std::move(tick.fresh),
                                          std::move(tick.hints));
        }
        bool has_changes = false;
        std::tie(update, text, has_changes) = build_status_update_from_snapshot(repo_id, seq, *snap);
        if (!has_changes) last_probe.reset();
        break;
      }
    }
    if (last_sent && *last_sent == text) continue;
    last_sent = text;
    ++seq;
    for (const auto& part : split_status_update(std::move(update))) {
      if (!io.send(part)) return success();
    }
  }
}

}  // namespace ostrel::git_core::status
