// The process-wide history tables of the git service, keyed by repository id: the
// commit-to-branch index, the ahead/behind cache, the history metadata cache and the listings
// kept open between pages. One instance
// lives in ServiceContext, made on first use.
#pragma once

#include "ostrel/common/error.h"

#include <git2.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "history/branch_index.h"
#include "history/commit_files.h"
#include "history/listing_index.h"
#include "history/walks.h"
#include "status/store.h"

namespace ostrel::git_core::history {

// The reference names of one repository by commit id, with the stamp of the reference storage
// they were read from (so a change made outside this service is noticed).
struct BranchIndex {
  refstore::NamespaceStamp ref_files;  // consulted once the folders' times have moved
  // Local branches, then remote-tracking branches, then tags, each kind by name.
  std::vector<std::string> names;
  struct Label {
    git_oid commit;
    uint32_t name;  // into `names`
  };
  // By commit, then by the name's place: a commit's names are one range.
  std::vector<Label> labels;

  // Hands the names of a commit (its hex id) to `fn`, in their order.
  template <class Fn>
  void names_of(std::string_view commit_hex, Fn&& fn) const {
    git_oid oid;
    if (labels.empty() || commit_hex.size() != GIT_OID_HEXSZ ||
        git_oid_fromstrn(&oid, commit_hex.data(), commit_hex.size()) != 0)
      return;
    auto first = std::lower_bound(labels.begin(), labels.end(), oid,
                                  [](const Label& l, const git_oid& o) { return git_oid_cmp(&l.commit, &o) < 0; });
    for (; first != labels.end() && git_oid_equal(&first->commit, &oid); ++first) fn(names[first->name]);
  }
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
  refstore::NamespaceStamp ref_files;
  refstore::NamespaceStamp worktree_ref_files;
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
  // Held while a repository's metadata is read, so that callers who miss it together read it once.
  status::ShardedMap<std::shared_ptr<std::mutex>> metadata_reads;
  status::ShardedMap<CachedFingerprint> fingerprints;
  HistoryWalks walks;
  KeptCommitDiffs commit_diffs;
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
