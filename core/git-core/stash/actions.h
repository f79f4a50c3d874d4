// Changing a repository's stashes: create one from the local changes, apply, pop or drop one by
// its position (0 newest), turn one into a new branch. A stash often holds work that exists
// nowhere else, so every failure is reported and nothing is dropped unless asked.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::stash {

// Whether the working tree holds a change worth stashing: the status with untracked files
// counted or not, line-ending-only changes and ignored files left out.
Result<bool> has_stashable_changes(ServiceContext& ctx, git_repository* repo, bool include_untracked);

// "git stash push"; the answer text, or "No local changes to stash." when nothing was stashed
// (checked before, and by the stash reference after, since git exits 0 with nothing saved).
Result<std::string> create_stash(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                 std::string_view message, bool include_untracked);

enum class StashAction { kApply, kPop, kDrop };
Result<std::string> act_on_stash(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                 StashAction action, uint32_t index);

// "git stash branch <name> stash@{<index>}" for a new local branch.
Result<std::string> branch_from_stash(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                                      std::string_view name, uint32_t index);

}  // namespace ostrel::git_core::stash
