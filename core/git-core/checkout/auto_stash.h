// Carrying local changes across a checkout: stash everything (untracked files too) before, and
// pop exactly that stash entry afterwards, found by its commit id.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::checkout {

// The new stash entry's commit id, or none when nothing was stashed.
Result<std::optional<std::string>> auto_stash_current_branch(const ServiceContext& ctx,
                                                             const std::filesystem::path& repo);

// Pops the entry of `stash_id`; nothing without one. "Auto-stash entry is no longer available."
// when the entry is gone; git's text when the pop fails.
Result<> auto_pop_target_branch(const ServiceContext& ctx, const std::filesystem::path& repo,
                                const std::optional<std::string>& stash_id);

}  // namespace ostrel::git_core::checkout
