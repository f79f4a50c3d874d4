// The paths a search looks through: exactly what `git ls-files -co --exclude-standard` lists
// (tracked files, then untracked files that no ignore rule leaves out; the repository's own
// .git folder never, a tracked ".gitattributes" always), with their lower-cased forms, kept
// warm between searches together with the stamps that tell when the listing may have changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/common/time_source.h"
#include "paths/folder_watch.h"
#include "paths/stamps.h"

namespace ostrel::search::paths {

struct PathMatch {
  std::string path;                    // as listed; invalid UTF-8 replaced by U+FFFD
  std::vector<std::uint32_t> offsets;  // of each match, into `path`
};

class PathIndex {
 public:
  // Lists the working tree at `root` (the repository's top folder), whose git directory is
  // `git_dir` and common directory `common_dir`. Fails with git's own message when git cannot
  // list it. `clock` tells how old the stamps are when the build starts.
  static Result<PathIndex> build(const std::filesystem::path& root, const std::filesystem::path& git_dir,
                                 const std::filesystem::path& common_dir, const TimeSource& clock);

  // True when nothing the listing depends on has changed since it was made: the folders of the
  // working tree outside ignored ones (a file added or removed), the ignore files, the index,
  // the exclude and configuration files. An index built while its sources were still changing
  // (racy) is never current. Folders under watch cost no look of their own.
  bool current() const;

  // Paths holding the lower-cased query `q`, in listing order, until `out` holds `limit` items.
  void match(std::string_view q, std::size_t limit, std::vector<PathMatch>& out) const;

  std::size_t size() const { return starts_.size(); }
  // Bytes held, roughly.
  std::size_t bytes() const;
  const std::vector<Stamp>& stamps() const { return stamps_; }

 private:
  std::string text_;                      // each listed path, then "\0"
  std::string lowered_;                   // each lower-cased path, then "\0"
  std::vector<std::size_t> starts_;       // of each path in lowered_
  std::vector<std::size_t> text_starts_;  // of each path in text_
  std::vector<Stamp> stamps_;             // what the watch does not cover
  std::unique_ptr<FolderWatch> watch_;
  bool racy_ = false;
};

}  // namespace ostrel::search::paths
