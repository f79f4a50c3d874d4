// The process-wide status tables: per-repository snapshot and summary caches, the per-repository
// status locks, the content-signature caches of the line-ending filter and the line statistics,
// the tree-listing cache and the indexer probe cooldown. One instance lives in ServiceContext; every
// table is a sharded map with one read/write lock per shard.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace grpc {
class Channel;
}

namespace ostrel::git_core::status {

template <class V>
class ShardedMap {
 public:
  std::optional<V> get(const std::string& key) const {
    const Shard& s = shard(key);
    std::shared_lock lock(s.mu);
    auto it = s.map.find(key);
    if (it == s.map.end()) return std::nullopt;
    return it->second;
  }
  void put(const std::string& key, V value) {
    Shard& s = shard(key);
    std::unique_lock lock(s.mu);
    s.map.insert_or_assign(key, std::move(value));
  }
  void erase(const std::string& key) {
    Shard& s = shard(key);
    std::unique_lock lock(s.mu);
    s.map.erase(key);
  }
  // The value under `key`, created by `make` when missing.
  V get_or_create(const std::string& key, const std::function<V()>& make) {
    if (auto v = get(key)) return *v;
    Shard& s = shard(key);
    std::unique_lock lock(s.mu);
    auto [it, inserted] = s.map.try_emplace(key);
    if (inserted) it->second = make();
    return it->second;
  }

 private:
  static constexpr std::size_t kShards = 32;
  struct Shard {
    mutable std::shared_mutex mu;
    std::unordered_map<std::string, V> map;
  };
  Shard& shard(const std::string& key) { return shards_[std::hash<std::string>{}(key) % kShards]; }
  const Shard& shard(const std::string& key) const { return shards_[std::hash<std::string>{}(key) % kShards]; }
  std::array<Shard, kShards> shards_;
};

using Clock = std::chrono::steady_clock;

struct EolDecision {
  std::string signature;
  bool same_text = false;  // the file, as a commit would store it, is the index's blob
};

struct PathDiffStats {
  std::string signature;
  uint32_t additions = 0, deletions = 0;
};

// A complete snapshot of a dirty repository's changes.
struct Snapshot {
  std::string head_ref;
  std::vector<gitclient::v1::FileChange> changes;
  std::string fingerprint;
  std::string probe_fingerprint;
  std::unordered_map<std::string, std::string> entry_fingerprints;  // path -> its entries' probe signatures
};

struct CachedSnapshot {
  std::shared_ptr<const Snapshot> snapshot;
  Clock::time_point cached_at;  // when the listing behind it began
};

struct Summary {
  std::string head_ref;
  uint32_t change_count = 0;
  bool dirty = false;
};

struct CachedSummary {
  Summary summary;
  Clock::time_point cached_at;  // when the listing behind it began
};

struct WarmSeed;

struct IndexerProbeState {
  std::mutex mu;
  std::optional<std::string> indexer_addr;
  std::optional<Clock::time_point> until;
  // One channel kept for the address in use: a new one per probe would spend the probe's few
  // milliseconds on connecting.
  std::string channel_addr;
  std::shared_ptr<grpc::Channel> channel;
};

// The moment a status listing began and the invalidations counted by then. A result counts as
// fresh from the moment its listing began, not from when it was stored (on a large tree that is
// a second or more later); and a result over which an invalidation passed is never stored.
struct ListingStart {
  Clock::time_point at{};  // by the service context's clock
  uint64_t invalidations = 0;
};

struct StatusCaches {
  // Every invalidation of any repository (an over-count for other repositories only costs them
  // one stored result).
  std::atomic<uint64_t> invalidations{0};
  ShardedMap<status::CachedSnapshot> snapshots;
  ShardedMap<status::CachedSummary> summaries;
  ShardedMap<std::shared_ptr<std::mutex>> locks;
  ShardedMap<status::EolDecision> eol_decisions;
  ShardedMap<status::PathDiffStats> diff_stats;
  ShardedMap<std::vector<gitclient::v1::TreeEntry>> trees;
  // Last full status result of each repository with the stat record that proves it current.
  ShardedMap<std::shared_ptr<const status::WarmSeed>> warm_seeds;
  status::IndexerProbeState indexer_probe;
  // Index size from which git itself lists the changed paths (its status stats the index entries
  // over several threads, where libgit2's walk runs on one). Always, by default: libgit2 1.5 also
  // misses a nested .gitignore's negation of a parent's pattern, which git honours.
  std::size_t git_listing_min_entries = 0;
  // Open status streams, so a stream that outlives its client can be noticed.
  std::atomic<int> open_streams{0};
};

// The tables of this process, made on first use.
StatusCaches& status_caches(ServiceContext& ctx);

// Noted before a listing starts.
ListingStart begin_listing(ServiceContext& ctx);

// The lock that lets one status computation (or the recording that follows it) run per repository.
std::shared_ptr<std::mutex> status_lock(ServiceContext& ctx, const std::string& repo_id);

}  // namespace ostrel::git_core::status
