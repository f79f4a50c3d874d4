// The indexer probe: a short ask of the indexer service for the paths it saw change, merged into a
// freshly computed change list as hints. Bounded in time and quiet for 2 s after a failure, so an
// indexer that is not running costs nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace ostrel::git_core::status {}

namespace ostrel::git_core::status {

enum class SnapshotKind { Created, Modified, Removed, Renamed, Closed, Other };

struct SnapshotEntry {
  std::string path;
  SnapshotKind kind = SnapshotKind::Other;
};

inline constexpr std::chrono::milliseconds kProbeOwnLimit{120};
inline constexpr std::chrono::milliseconds kProbeCallerLimit{20};
inline constexpr std::chrono::seconds kProbeCooldown{2};

SnapshotKind snapshot_kind_from_proto(int32_t value);

// OSTREL_INDEXER_ADDR when set, else "http://127.0.0.1:60053"; a bare "host:port" (the form the
// indexer listens on) gets "http://" in front.
std::string indexer_address();

// The indexer's non-empty change list for the repository, or nothing (never fails). The probe
// stops at `caller_limit`; a probe cut off there leaves the cooldown state alone.
std::optional<std::vector<SnapshotEntry>> fetch_indexer_entries(
    ServiceContext& ctx, const std::string& repo_id, const std::optional<std::string>& path_hint,
    std::chrono::milliseconds caller_limit = kProbeCallerLimit);

// A probe asked before the diff statistics of a fresh snapshot are computed, so that its wait
// (up to the caller's limit) runs alongside them instead of after them.
struct PendingIndexerProbe {
  std::future<std::optional<std::vector<SnapshotEntry>>> result;  // none: no probe was started
};

// Starts the probe on the service's probe executor; none while the cooldown for the address runs.
// `tree` is the working tree the indexer is to follow.
PendingIndexerProbe start_indexer_probe(ServiceContext& ctx, const std::string& repo_id, const std::string& tree);

// What a started probe gave; nothing when none was started.
std::optional<std::vector<SnapshotEntry>> finish_indexer_probe(PendingIndexerProbe& probe);

// Keeps only the entries whose path git, asked now, still sees changed (neither unchanged nor
// ignored): the indexer's list can be older than the status computation (a batch from before a
// switch of repository, a file changed and changed back), and git's own listing is the truth.
// When the repository cannot be asked, no entry is kept.
void drop_settled_indexer_entries(const std::string& repo_path, std::vector<SnapshotEntry>& entries);

// Appends a FileChange for every entry whose path the list does not hold yet, its size read in the
// working tree `tree`.
void merge_snapshot_entries(const std::string& tree, std::vector<gitclient::v1::FileChange>& changes,
                            std::vector<SnapshotEntry> entries);

// "<run dir>/indexer/<repo_id>.json", or nothing for an id holding "/" or without a run directory.
std::optional<std::filesystem::path> indexer_snapshot_path(const ServiceContext& ctx, std::string_view repo_id);

bool should_skip_indexer_probe(ServiceContext& ctx, const std::string& address);
void note_indexer_probe_failure(ServiceContext& ctx, const std::string& address);
void note_indexer_probe_success(ServiceContext& ctx, const std::string& address);

}  // namespace ostrel::git_core::status
