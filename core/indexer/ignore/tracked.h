// The paths the repository's index tracks. A tracked file stays tracked when an ignore rule
// matches it (git status still shows its changes), so listings and batches keep it.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ostrel/git/handles.h"

namespace ostrel::indexer::ignore {

class TrackedPaths {
 public:
  // The repository that holds `dir`; outside any repository nothing is tracked.
  explicit TrackedPaths(const std::filesystem::path& dir);

  // True when the index holds `path` (absolute, below the working tree) as a file, or, for a
  // folder, holds a file below it. The index is read on first use and again whenever it changed
  // on disk, so a file added since is seen.
  bool tracked(std::string_view path, bool is_dir);

 private:
  std::string relative(std::string_view path) const;

  git::RepoPtr repo_;
  git::IndexPtr index_;
  bool loaded_ = false;
  std::string top_;            // the working tree with a trailing "/"
  std::string canonical_top_;  // its canonical form, for paths the watcher made canonical
};

}  // namespace ostrel::indexer::ignore
