// Staging a cut hunk patch into the index in this process, as `git apply --cached` would: the new
// blob and an index entry with no stat data, written under git's index lock. Starting git costs
// more than the whole edit of one entry. It runs only where the outcome is certain to be git's;
// everywhere else the caller runs git apply.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core::staging {

// The new content of `old` with the single-hunk `patch` (a file header, then one hunk) applied
// where its header places it; nothing when its old lines are not exactly there, or the patch is
// not one plain hunk.
std::optional<std::string> apply_hunk_at_place(std::string_view old, std::string_view patch);

// Applies `patch` to the index entry of `path`, which must still name the blob `base` (the one
// the patch was cut from). True when done; false when nothing was changed and git is to do it
// (another process holds the lock, the entry moved on, a form of index or setting this code does
// not write as git does).
bool stage_patch_in_process(const std::filesystem::path& workdir, const std::string& path, const git_oid& base,
                            std::string_view patch);

}  // namespace ostrel::git_core::staging
