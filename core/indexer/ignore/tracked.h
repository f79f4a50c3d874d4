// The paths the repository's index tracks. A tracked file stays tracked when an ignore rule
// matches it (git status still shows its changes), so listings and batches keep it.
#pragma once

#include <git2.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ostrel/git/handles.h"

namespace ostrel::indexer::ignore {

class TrackedPaths {
 public:
  // The repository that holds `dir`; outside any repository nothing is tracked. With
  // `follow_changes` every question first re-reads the index if it changed on disk (a long-lived
  // filter); without, the index is read once (one listing).
  explicit TrackedPaths(const std::filesystem::path& dir, bool follow_changes = true);

  // True when the index holds `path` (absolute, below the working tree) as a file, or, for a
  // folder, holds a file below it. The index is read on first use.
  bool tracked(std::string_view path, bool is_dir);

 private:
  std::string relative(std::string_view path) const;
  // Reads the index again when its file is no longer the one read last (one stat per question).
  void refresh();

  git::RepoPtr repo_;
  git::IndexPtr index_;
  bool follow_changes_;
  bool loaded_ = false;
  std::string index_file_;
  struct FileId {
    long long mtime_ns = -1, size = -1, inode = -1;
    bool operator==(const FileId&) const = default;
  } read_;                     // the index file as it was when last read
  std::string top_;            // the working tree with a trailing "/"
  std::string canonical_top_;  // its canonical form, for paths the watcher made canonical
};

}  // namespace ostrel::indexer::ignore
