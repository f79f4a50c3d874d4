// Restoring paths to a revision with git restore, and deleting paths from the working tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "base/libgit2.h"

namespace ostrel::git_core::staging {

// git restore [--staged] [--worktree] [--source <rev>] -- <paths>; `source` none or blank means
// the default source.
Result<> restore_paths(const ServiceContext& ctx, const std::filesystem::path& workdir,
                       const std::vector<std::string>& paths, bool staged, bool worktree,
                       const std::optional<std::string>& source);

// Removes files, symbolic links and (with `recursive`) folders; missing paths are skipped.
Result<> delete_paths(const std::filesystem::path& workdir, const std::vector<std::string>& paths, bool recursive);

}  // namespace ostrel::git_core::staging
