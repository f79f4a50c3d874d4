// Checks made before a working-tree path named by a caller is read: no folder on the way is a
// symbolic link (the read would land outside the tree), and what is there is something git
// stores (a special file is never opened: a FIFO blocks, a device never ends).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core::staging {

// Nothing when no folder on the way from `workdir` to the repository-relative `rel` is a
// symbolic link; else git's refusal "'<rel>' is beyond a symbolic link" (the path bounded).
std::optional<std::string> refuse_beyond_symlink(const std::filesystem::path& workdir, std::string_view rel);

// Nothing when `rel` is missing, a regular file, a symbolic link (stored as its link text) or a
// folder; else git's refusal "<rel>: can only add regular files, symbolic links or
// git-directories" (the path bounded).
std::optional<std::string> refuse_special_file(const std::filesystem::path& workdir, std::string_view rel);

}  // namespace ostrel::git_core::staging
