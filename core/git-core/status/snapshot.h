// Status snapshot, summary and stream building blocks over the per-repository caches: fresh
// short cuts (150 ms), one computation per repository at a time, reuse of a cached snapshot when
// the probe fingerprint matches, and per-path reuse of unchanged entries.
#pragma once

#include "ostrel/common/error.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "status/indexer_probe.h"
#include "status/partial.h"
#include "status/store.h"
#include "status/types.h"
#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace ostrel::git_core::status {}

namespace ostrel::git_core::status {

inline constexpr std::chrono::milliseconds kFreshFor{150};

// A freshly computed snapshot before the indexer merge and its fingerprint.
struct GitSnapshot {
  ListingStart listed;
  std::string root;  // the working tree its paths lie in (core.worktree may put it away from the git folder)
  std::string head_ref;
  std::vector<gitclient::v1::FileChange> changes;
  std::unordered_map<std::string, std::string> entry_fingerprints;
};

// Either a clean summary or a snapshot.
struct SnapshotOrClean {
  std::optional<Summary> clean;
  std::shared_ptr<const Snapshot> snapshot;
};

struct StreamTick {
  enum class Kind { Clean, Unchanged, Cached, Computed } kind = Kind::Unchanged;
  Summary summary;                         // Clean
  std::shared_ptr<const Snapshot> cached;  // Cached
  ListingStart listed;                     // Cached
  std::string probe_fingerprint;           // Cached, Computed
  GitSnapshot fresh;                       // Computed
  PendingIndexerProbe hints;               // Computed
};

// Whether a result whose listing began at `cached_at` may answer a request that came at `asked`.
bool is_fresh(Clock::time_point cached_at, Clock::time_point asked);

// GetStatusSnapshot's body after the request checks.
Result<> collect_status_snapshot_or_clean(ServiceContext& ctx, const std::string& repo_id, const std::string& path,
                                          SnapshotOrClean* out);

// GetStatusSummary's body after the request checks.
Result<> collect_status_summary_cached(ServiceContext& ctx, const std::string& repo_id, const std::string& path,
                                       Summary* out);

// One status-stream tick; takes no lock and writes no cache. With `listing`, the tick lists only
// the changed paths when it can vouch for the rest of its kept listing, and keeps its own.
Result<> collect_status_stream_tick(ServiceContext& ctx, const std::string& path, const std::string& repo_id,
                                    const std::optional<std::string>& previous_probe, StreamTick* out,
                                    StreamListing* listing = nullptr);

// Indexer merge of the hints that `hints` gives (a probe started with the computation, 20 ms at
// most), fingerprint and cache store of a fresh snapshot.
std::shared_ptr<const Snapshot> finalize_status_snapshot(ServiceContext& ctx, const std::string& repo_id,
                                                         const std::string& path, const std::string& probe_fingerprint,
                                                         GitSnapshot fresh, PendingIndexerProbe hints);

// Stores a snapshot and the summary it implies, unless the repository's caches were invalidated
// since `listed` (the result may predate the change that invalidated them).
void cache_status_snapshot(ServiceContext& ctx, const std::string& repo_id, std::shared_ptr<const Snapshot> snapshot,
                           const ListingStart& listed);

// The cached snapshot of the repository when its probe fingerprint equals `probe` (any age).
std::shared_ptr<const Snapshot> find_matching_cached_status_snapshot(ServiceContext& ctx, const std::string& repo_id,
                                                                     const std::string& probe);

// Path -> that path's records, in input order (keyed by the path's bytes).
std::unordered_map<std::string, std::vector<gitclient::v1::FileChange>> group_changes_by_path(
    const std::vector<gitclient::v1::FileChange>& changes);

// Records of `entries`, copying those of paths whose probe signature is unchanged from `cached`.
std::vector<gitclient::v1::FileChange> collect_changes_reusing_cached_paths(ServiceContext& ctx, StatusContext& scan,
                                                                            const std::vector<EffectiveEntry>& entries,
                                                                            MetaCache& meta, const Snapshot& cached);

// (update, fingerprint, has changes); an empty snapshot becomes a clean update.
std::tuple<gitclient::v1::StatusUpdate, std::string, bool> build_status_update_from_snapshot(const std::string& repo_id,
                                                                                             uint64_t seq,
                                                                                             const Snapshot& snapshot);
// The share of a reply the changes may take: the whole stays under the transport's 4 MiB.
inline constexpr std::size_t kStatusChangeBytes = 3u << 20;

// A window of a status's changes: those from `offset` on, at most `limit` of them (0: no limit)
// and no more than `max_bytes` in their encoded form, though always one when any is left.
struct ChangeWindow {
  std::size_t offset = 0;
  std::size_t limit = 0;
  std::size_t max_bytes = kStatusChangeBytes;
};

// Fills `out`'s changes with the window's part of `changes`, and its total and offset.
void fill_status_window(const std::vector<gitclient::v1::FileChange>& changes, const ChangeWindow& window,
                        gitclient::v1::StatusUpdate* out);

// `whole` as consecutive updates of its seq, each of whose changes stay within `max_bytes`; one
// update when they fit.
std::vector<gitclient::v1::StatusUpdate> split_status_update(gitclient::v1::StatusUpdate whole,
                                                             std::size_t max_bytes = kStatusChangeBytes);

// (update, clean status text).
std::pair<gitclient::v1::StatusUpdate, std::string> build_clean_status_update(const std::string& repo_id, uint64_t seq,
                                                                              const Summary& summary);

}  // namespace ostrel::git_core::status
