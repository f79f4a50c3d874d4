// The process-wide history tables of the git service, keyed by repository id: the
// commit-to-branch index, the ahead/behind cache, the history metadata cache and the listings
// kept open between pages. One instance
// lives in ServiceContext, made on first use.
#pragma once

#include "ostrel/common/error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/branch_index.h"
#include "history/listing_index.h"
#include "history/walks.h"
#include "status/store.h"

namespace ostrel::git_core::history {

// The reference names of one repository by commit id, with the stamp of the reference storage
// they were read from (so a change made outside this service is noticed).
struct BranchIndex {
  RefsStamp refs_stamp;
  RefsStamp ref_files;  // consulted once the folders' times have moved
  std::unordered_map<std::string, std::vector<std::string>> names_by_commit;
};

struct CachedAheadBehind {
  std::string upstream;
  int32_t ahead = 0;
  int32_t behind = 0;
  std::chrono::steady_clock::time_point stored_at;
};

// What the history fingerprint is read from, in file system terms: the repository's git folder,
// the stamp of every reference file (the shared ones and a linked worktree's own) and HEAD's
// content. Equal sources give equal fingerprints.
struct RefsSource {
  std::string git_dir;
  RefsStamp ref_files;
  RefsStamp worktree_ref_files;
  std::string head;
  bool operator==(const RefsSource&) const = default;
};

struct CachedFingerprint {
  RefsSource source;
  std::string fingerprint;
};

struct CachedHistoryMetadata {
  std::string history_fingerprint;
  std::vector<std::pair<int64_t, uint32_t>> day_buckets;  // (day start, count), ascending
  int64_t root_epoch = 0;
};

struct HistoryCaches {
  // A repository is ready exactly when it has an entry here.
  status::ShardedMap<std::shared_ptr<const BranchIndex>> commit_branches;
  status::ShardedMap<CachedAheadBehind> ahead_behind;
  status::ShardedMap<CachedHistoryMetadata> metadata;
  status::ShardedMap<CachedFingerprint> fingerprints;
  HistoryWalks walks;
  ListingIndexes listing_indexes;
};

HistoryCaches& history_caches(ServiceContext& ctx);

// Drops the repository's ahead/behind, history fingerprint and history metadata entries.
void invalidate_repo_ref_caches(ServiceContext& ctx, std::string_view repo_id);

// How the commit-to-branch index is brought up to date after an operation.
enum class BranchIndexRefresh {
  kRebuild,             // the operation moved references: rebuilt at once
  kRebuildIfRefsMoved,  // it may have moved none (an up-to-date fetch or push): rebuilt only
                        // when the reference storage changed since the index was built
};

// After references changed: drops the caches and brings the commit-to-branch index up to date.
// Failures: "GIT.REPO.OPEN_FAILED", or `code` when the rebuild fails.
Result<> refresh_repo_ref_state(ServiceContext& ctx, const std::filesystem::path& repo_path, std::string_view repo_id,
                                std::string_view code, BranchIndexRefresh how = BranchIndexRefresh::kRebuild);

}  // namespace ostrel::git_core::history
