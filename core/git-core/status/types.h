// Data of one status computation: raw and filtered entries, the per-call context and the
// per-call memo of object ids, contents and file metadata.
#pragma once

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/libgit2.h"
#include "ostrel/common/tree_file.h"

namespace ostrel::git_core::status {

// libgit2 status bits, as the filters and counters below test them.
inline constexpr uint32_t kIndexNew = 0x1, kIndexModified = 0x2, kIndexDeleted = 0x4, kIndexRenamed = 0x8,
                          kIndexTypechange = 0x10, kWtNew = 0x80, kWtModified = 0x100, kWtDeleted = 0x200,
                          kWtTypechange = 0x400, kWtRenamed = 0x800, kWtUnreadable = 0x1000, kIgnored = 0x4000,
                          kConflicted = 0x8000;
using TreeEntryHolder = GitPtr<git_tree_entry, git_tree_entry_free>;

// Not a libgit2 bit: marks an intent-to-add entry (`git add -N`), which git reports as added in the
// working tree only and which is still a tracked path.
inline constexpr uint32_t kIntentToAdd = 0x40000000;
inline constexpr uint32_t kStagedChangeMask = 0xf, kWorktreeChangeMask = 0xb80;

// Kind of change on one side of a path, sent as FileChange.change.
enum class ChangeKind : int32_t { Added = 1, Modified = 2, Deleted = 3, Renamed = 4 };

struct CandidateEntry {
  std::string path;  // repository-relative path bytes, as git stores them
  uint32_t status = 0;
};

struct EffectiveEntry {
  std::string path;
  std::string probe_signature;  // 64 hex digits
  std::optional<ChangeKind> index_kind;
  std::optional<ChangeKind> worktree_kind;
  uint32_t status = 0;
};

struct WorktreeMeta {
  uint64_t size = 0;
  uint64_t mtime_sec = 0;
  uint32_t mtime_nsec = 0;
  uint32_t mode = 0;  // st_mode of the entry itself
};

// Per-call memo: each id, content and metadata is read at most once per computation.
struct MetaCache {
  std::unordered_map<std::string, std::optional<git_oid>> head_oids;
  std::unordered_map<std::string, std::optional<git_oid>> index_oids;
  std::unordered_map<std::string, uint32_t> index_modes;  // of stage-0 entries, as git lists them
  std::unordered_map<std::string, std::optional<WorktreeMeta>> worktree_metadata;
  std::unordered_map<std::string, std::string> worktree_signatures;
  std::unordered_map<std::string, std::string> head_bytes;
  std::unordered_map<std::string, std::string> index_bytes;
  std::unordered_map<std::string, std::optional<std::string>> worktree_bytes;
  // Where the working-tree metadata comes from: kept open over the pass (entries come sorted, so
  // most share the folder of the one before).
  std::unique_ptr<TreeEntryReader> tree;
};

// Built once per computation; the HEAD tree and the index load on first use.
struct StatusContext {
  git_repository* repo = nullptr;  // borrowed; outlives the context
  std::string head_label;
  std::string staged_prefix, unstaged_prefix, eol_worktree_prefix;
  std::optional<std::string> workdir;  // without trailing "/"
  // Where git runs for this repository: the working directory, or the git directory when git would
  // not find it from there (a repository whose core.worktree points elsewhere).
  std::string git_cwd;
  bool eol_sensitive = false;
  bool filemode = true;  // core.fileMode: whether executable bits are tracked
  // Set when libgit2 cannot read this index (index v4, split or sparse index): ids come from git.
  bool git_fallback = false;
  // The index's ".gitattributes" entries, when read from the file instead of through libgit2.
  std::optional<std::unordered_set<std::string>> index_attribute_files;

  git_tree* head_tree();
  git_index* index();

 private:
  bool head_tree_loaded_ = false, index_loaded_ = false;
  TreePtr head_tree_;
  IndexPtr index_;
};

struct ProbeSeed {
  std::string head_label;
  std::string fingerprint;
  uint32_t change_count = 0;
  bool dirty = false;
  std::vector<EffectiveEntry> entries;
  std::unique_ptr<StatusContext> context;
  std::unique_ptr<MetaCache> meta;
};

}  // namespace ostrel::git_core::status
