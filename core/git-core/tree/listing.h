// Folder listings for the file browser: a commit's tree, or the working state ("WIP": what the
// index tracks plus what lies in the working directory).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::tree {

// The entries of folder `path` at `commit_sha` (any revision, or "WIP"), sorted by name bytes.
// Fails with the libgit2 error's text.
Result<std::vector<gitclient::v1::TreeEntry>> collect_tree_list(const std::filesystem::path& repo,
                                                                const std::string& commit_sha, const std::string& path);

}  // namespace ostrel::git_core::tree
