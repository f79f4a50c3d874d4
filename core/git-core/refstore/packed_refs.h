// The repository's "packed-refs" file as a sorted table, read once per change of the file and
// shared by every listing, so that a listing costs what its own namespace costs.
#pragma once

#include <git2.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ostrel/common/time_source.h"
#include "refstore/loose_refs.h"

namespace ostrel::git_core::refstore {

struct PackedRef {
  std::string name;
  git_oid oid{};
  std::optional<git_oid> peeled;  // the "^" line of an annotated tag
};

// Sorted by name; a name written twice keeps its first line, as git reads the file.
struct PackedRefs {
  std::vector<PackedRef> refs;
  // What the writer's header promises: every entry that peels carries its "^" line ("fully-peeled"),
  // or every such entry under refs/tags/ does ("peeled"). Without either an entry without one may
  // still name a tag object.
  bool fully_peeled = false;
  bool peeled_tags = false;
  // The entries whose names begin with `prefix`, as a range of `refs`.
  std::pair<const PackedRef*, const PackedRef*> with_prefix(std::string_view prefix) const;
};

// The text of a "packed-refs" file that git wrote sorted (its header says so): the entries of one
// namespace, or one name, are found by a binary search over its lines, as git finds them, so a
// namespace costs its own lines and not the whole file's.
struct PackedText {
  std::string text;
  std::size_t body = 0;  // where the first line after the header begins
  bool sorted = false;
  // Changes only when a read of the file found another text than the read before it.
  uint64_t generation = 0;

  explicit PackedText(std::string file_text);
  // The lines of every entry whose name begins with `prefix`, with their "^" lines.
  std::string_view slice(std::string_view prefix) const;
  // The name of the first entry at or after `name` in the file's order; empty past the last.
  std::string_view name_at_or_after(std::string_view name) const;

 private:
  std::size_t entry_at_or_after(std::size_t pos) const;
  std::size_t lower_bound(std::string_view name) const;
  std::string_view name_at(std::size_t entry) const;
};

// Reads the text of a "packed-refs" file. Lines that are not references are skipped, as git
// skips them.
PackedRefs parse_packed_refs(std::string_view text);

// What identifies one version of the file.
struct PackedRefsStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const PackedRefsStamp&) const = default;
};

// The snapshots of the repositories this service lists, keyed by their common git folder, with
// their loose files beside them (loose()), so one object holds the reference storage's reads. A
// file rewritten within one timestamp tick can keep its stat data, so a snapshot of a file
// changed less than two seconds before it was read is read again at the next call. At most
// `kMaxRepositories` are kept, the least recently used dropped first.
class PackedRefsCache {
 public:
  static constexpr std::size_t kMaxRepositories = 16;

  // `clock` tells how old a file's stamp is when it is read; it must outlive the cache.
  explicit PackedRefsCache(const TimeSource& clock) : clock_(&clock), loose_(clock) {}

  // The loose files of the same repositories.
  LooseRefsCache& loose() { return loose_; }

  // The current table of `<common_dir>/packed-refs` (empty when there is none), or nullptr with
  // the errno of a read that failed. With a `prefix`, the table holds at least every entry whose
  // name begins with it: of a sorted file, only those (a namespace's, ending in "/", kept).
  std::shared_ptr<const PackedRefs> snapshot(const std::filesystem::path& common_dir, int* error,
                                             std::string_view prefix = {});
  // The current text of the file, or nullptr with the errno of a read that failed.
  std::shared_ptr<const PackedText> text(const std::filesystem::path& common_dir, int* error);
  // How often a file was read and parsed (for tests and benchmarks).
  uint64_t reads() const;

 private:
  struct Entry {
    PackedRefsStamp stamp;
    bool settled = false;
    uint64_t used = 0;
    std::shared_ptr<const PackedText> text;
    std::shared_ptr<const PackedRefs> table;  // the whole file's, once asked for
    std::unordered_map<std::string, std::shared_ptr<const PackedRefs>> namespaces;
  };
  // The entry of the file as it is now, read again when it changed; the caller holds `mu_`.
  Entry* current(const std::filesystem::path& common_dir, int* error, std::unique_lock<std::mutex>& lock);
  const TimeSource* clock_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
  uint64_t use_count_ = 0;
  uint64_t reads_ = 0;
  uint64_t generations_ = 0;
  LooseRefsCache loose_;
};

}  // namespace ostrel::git_core::refstore
