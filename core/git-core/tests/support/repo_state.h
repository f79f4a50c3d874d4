// What git leaves in a repository that a user can see, as one comparable text: the references
// (outside refs/ostrel/), HEAD's name and commit, the index with its stages, and the bytes of every
// work-tree file, untracked ones too. Two clones that went through the same commands compare equal.
#pragma once

#include <filesystem>
#include <string>

namespace ostrel::git_core::testing {

std::string repo_state(const std::filesystem::path& repo);

}  // namespace ostrel::git_core::testing
