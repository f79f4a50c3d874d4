#include "status/stream.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/context.h"
#include "status/indexer_probe.h"
#include "status/snapshot.h"
#include "status/store.h"
#include "base/libgit2.h"
#include "ostrel/common/utf8.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::status {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> git_dir_of(const std::string& repo_path) {
  fs::path candidate = fs::path(repo_path) / ".git";
  std::error_code ec;
  auto st = fs::status(candidate, ec);
  if (fs::is_directory(st)) return candidate;
  if (!fs::is_regular_file(st)) return std::nullopt;
  std::ifstream in(candidate, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  if (!is_valid_utf8(text)) return std::nullopt;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
    if (end != std::string::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 7 && line.substr(0, 7) == "gitdir:") {
      fs::path dir(std::string(trim_unicode_white_space(line.substr(7))));
      return dir.is_absolute() ? dir : fs::path(repo_path) / dir;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return std::nullopt;
}

struct StreamCounter {
  std::atomic<int>& n;
  explicit StreamCounter(std::atomic<int>& c) : n(c) { ++n; }
  ~StreamCounter() { --n; }
};

}  // namespace

SignalPaths resolve_status_signal_paths(const ServiceContext& g, const std::string& repo_path, const std::string& repo_id) {
  SignalPaths p;
  if (auto dir = git_dir_of(repo_path)) {
    p.head = *dir / "HEAD";
    p.index = *dir / "index";
  }
  p.indexer = indexer_snapshot_path(g, repo_id);
  return p;
}

FileStamp file_signal_stamp(const std::optional<fs::path>& path) {
  if (!path) return std::nullopt;
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) return std::nullopt;
  int64_t ms = 0;
  if (st.st_mtim.tv_sec >= 0) ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return std::make_pair(static_cast<uint64_t>(st.st_size), ms);
}

Result<> run_status_stream(ServiceContext& g, const std::string& repo_id, const std::string& repo_path, const StreamIo& io,
                               const StreamTiming& timing) {
  using Clock = std::chrono::steady_clock;
  StreamCounter counter(status_caches(g).open_streams);
  const SignalPaths paths = resolve_status_signal_paths(g, repo_path, repo_id);
  std::optional<std::array<FileStamp, 3>> last_signals;
  auto last_check = Clock::now() - std::chrono::seconds(2);
  std::optional<std::string> last_probe, last_sent;
  uint64_t seq = 1;
  auto next_tick = Clock::now();

  while (true) {
    // Wait for the tick, noticing a departed client while waiting so no stream outlives it.
    while (true) {
      if (io.cancelled()) return success();
      auto now = Clock::now();
      if (now >= next_tick) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(next_tick - now, timing.cancel_poll));
    }
    auto now = Clock::now();
    next_tick += timing.period;
    if (next_tick <= now) {  // missed ticks are skipped, not delivered in a burst
      auto behind = (now - next_tick) / timing.period + 1;
      next_tick += behind * timing.period;
    }

    std::array<FileStamp, 3> signals{file_signal_stamp(paths.head), file_signal_stamp(paths.index),
                                     file_signal_stamp(paths.indexer)};
    if (last_signals && *last_signals == signals) {
      auto threshold = last_probe ? timing.dirty_recheck : timing.clean_recheck;
      if (now - last_check < threshold) continue;
    }
    last_signals = signals;
    last_check = now;

    StreamTick tick;
    Result<> st = collect_status_stream_tick(g, repo_path, repo_id, last_probe, &tick);
    if (!st.ok()) {
      spdlog::warn("Failed to collect status stream tick: {}", st.error().message);
      return st;
    }
    gitclient::v1::StatusUpdate update;
    std::string text;
    switch (tick.kind) {
      case StreamTick::Kind::Unchanged:
        continue;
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
          cache_status_snapshot(g, repo_id, snap, tick.listed);
        } else {
          snap = finalize_status_snapshot(g, repo_id, repo_path, tick.probe_fingerprint, std::move(tick.fresh),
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
    if (!io.send(update)) return success();
  }
}

}  // namespace ostrel::git_core::status
