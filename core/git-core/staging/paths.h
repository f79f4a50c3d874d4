// Staging and unstaging whole paths through libgit2: the index takes the working-tree state of
// each listed path, or HEAD's entry back.
#pragma once

#include "ostrel/common/error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::staging {

// Nothing when libgit2 may see `path` as an index path; else why not ("repo path ...").
std::optional<std::string> check_index_path(std::string_view path);

// `path` as git reads a path it is given: "." and empty components dropped, ".." taking back the
// component before it ("sub/../a.txt" is "a.txt"). Refused as check_index_path refuses, and with
// git's "'<path>' is outside repository at '<root>'" when it climbs out of `root`; one that comes
// back to the root itself ("a.txt/..", which git reads as every path) is refused too.
Result<std::string> index_path_as_git_reads(std::string_view path, const std::filesystem::path& root);

// Adds each present path (a symbolic link as the link itself, dangling or not) and removes each
// vanished one, then writes the index once. As git add: a path beneath a symbolic folder is
// refused, an untracked FIFO or device passed over, a tracked one refused. The first failure
// leaves the index file untouched.
Result<> stage_paths(const std::filesystem::path& workdir, const std::vector<std::string>& paths);

// Puts the index entries of the listed paths (a folder covers what lies beneath it; no pattern
// matching) back to HEAD's, removing those HEAD lacks. An empty list changes nothing.
Result<> unstage_paths(const std::filesystem::path& workdir, const std::vector<std::string>& paths);

}  // namespace ostrel::git_core::staging
