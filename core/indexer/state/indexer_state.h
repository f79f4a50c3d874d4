// The state of the followed repository: changes pending since the last publication, the latest
// snapshot, and the broadcast of published batches; and the shared, locked handle to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ignore/rules.h"
#include "ignore/tracked.h"
#include "ostrel/common/error.h"
#include "queues/channels.h"
#include "watch/event.h"
#include "watch/watcher.h"

namespace ostrel::indexer::state {

// Internal kind values; the wire value is one more.
enum class SnapshotKind : std::uint8_t { kCreate = 0, kModify, kRemove, kRename, kClose, kOther };

SnapshotKind kind_of(const watch::Event& event);

struct SnapshotEntry {
  std::string path;
  SnapshotKind kind;
  bool operator==(const SnapshotEntry&) const = default;
};

struct SnapshotPersisted {
  std::string repo_id;
  std::vector<SnapshotEntry> entries;
  std::uint64_t generated_at = 0;
};

inline constexpr std::size_t kBroadcastCapacity = 16;
// How long a repository switch waits for the watcher to cover the new root.
inline constexpr std::chrono::milliseconds kWatchWait{10'000};
using Updates = queues::Broadcast<SnapshotPersisted>;

// True for paths the live filter treats as git's metadata worth publishing or as ordinary paths.
bool passes_git_metadata_filter(std::string_view rel);

class IndexerState {
 public:
  IndexerState(std::string repo_id, std::filesystem::path root);

  static ignore::RuleSet load_gitignore(const std::filesystem::path& root);

  // `startup_root` is the event loop's root, tried after the state's own root.
  void record(const std::filesystem::path& startup_root, const watch::Event& event);
  std::optional<SnapshotPersisted> flush();
  void seed_initial_snapshot();

  const std::string& repo_id() const { return repo_id_; }
  const std::filesystem::path& root() const { return root_; }
  const std::optional<SnapshotPersisted>& latest() const { return latest_; }
  Updates& updates() { return *updates_; }
  std::size_t pending_size() const { return pending_.size(); }

 private:
  std::string repo_id_;
  std::filesystem::path root_;
  std::filesystem::path canonical_root_;
  ignore::RuleSet gitignore_;
  ignore::TrackedPaths tracked_;  // files the rules match but git still tracks
  std::optional<SnapshotPersisted> latest_;
  std::map<std::string, SnapshotKind> pending_;
  std::unique_ptr<Updates> updates_ = std::make_unique<Updates>(kBroadcastCapacity);
};

// The one state behind its lock, shared by the event loop, the snapshot service and the
// worktree tracker. Without an active repository every event is dropped.
class SharedState {
 public:
  explicit SharedState(std::shared_ptr<watch::CommandQueue> watcher_commands,
                       std::chrono::milliseconds watch_wait = kWatchWait)
      : commands_(std::move(watcher_commands)), watch_wait_(watch_wait) {}

  // Installs the start-up repository and seeds its listing.
  void start(std::string repo_id, std::filesystem::path root);

  void record(const std::filesystem::path& startup_root, const watch::Event& event);
  std::optional<SnapshotPersisted> flush();
  std::optional<SnapshotPersisted> latest();

  // The latest snapshot and a new receiver of later batches, under one hold of the lock so that
  // no batch falls between them. No receiver without an active repository.
  std::pair<std::optional<SnapshotPersisted>, std::optional<Updates::Receiver>> latest_and_subscribe();

  // Makes `repo_id` at `root` the active repository (nothing when it already is), once the watcher
  // watches `root` (or `watch_wait` has passed). Fails when `root` is not an existing folder; the
  // active repository then stays.
  Result<> switch_repo(const std::string& repo_id, const std::filesystem::path& root);

  // The active repository's id and root, if any.
  std::optional<std::pair<std::string, std::filesystem::path>> active();

 private:
  std::shared_ptr<watch::CommandQueue> commands_;
  std::chrono::milliseconds watch_wait_;
  std::mutex switch_mu_;  // one switch at a time; held while the watcher works, unlike `mu_`
  std::mutex mu_;
  std::unique_ptr<IndexerState> state_;
};

std::uint64_t unix_now();

}  // namespace ostrel::indexer::state
