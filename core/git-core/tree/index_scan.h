// Lists the names directly below one folder as the git index records them, by reading the index
// file itself (versions 2 and 3) instead of loading it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::tree {

struct FastTreeEntry {
  std::string name;
  bool is_dir = false;
};

// Names below `prefix` (repository-relative, no trailing "/", empty for the root) in
// "<repo>/.git/index"; nothing when the file is missing, not an index, or of version 4.
std::optional<std::vector<FastTreeEntry>> scan_git_index_fast(const std::filesystem::path& repo,
                                                              std::string_view prefix);

// The same in the index file `index` itself: that of a git folder registered in place of its
// tree (core.worktree naming the tree), which has no "<repo>/.git".
std::optional<std::vector<FastTreeEntry>> scan_index_file_fast(const std::filesystem::path& index,
                                                               std::string_view prefix);

}  // namespace ostrel::git_core::tree
