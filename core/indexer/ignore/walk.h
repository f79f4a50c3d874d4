// The initial listing of a working tree: every regular file below the root that the full stack
// of ignore files leaves in or the index tracks, relative to the root, in the order the file
// system lists folders. The root's own ".git" is git's store, not part of the tree, and is left out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::indexer::ignore {

// Never fails: unreadable folders and a missing root are logged as "walker error" and skipped.
std::vector<std::string> collect_repo_entries(const std::filesystem::path& root);

}  // namespace ostrel::indexer::ignore
