#pragma once
// git's own patch of one file, for copying: mode lines, renames, every byte of each line and the
// binary data that a person's `git apply` needs, none of which the display hunks carry.
#include <optional>
#include <string>
#include <variant>

#include "text/line_diff.h"

namespace ostrel::diff_engine::text {

// The patch `git diff --binary --full-index` writes for `path` (and `from_path`, the old path of a
// rename) between the two sides named as in GetDiff: an empty old side is the index (HEAD with
// ":INDEX:" as the new side), an empty new side the working tree. An untracked file in the working
// tree is patched as a new file. An empty path patches every file, renames paired as git pairs
// them. Raw bytes; empty when the sides are equal.
Result<std::string> git_patch(const std::string& repo_path, const std::string& path,
                              const std::optional<std::string>& from_path, const std::string& old_ref,
                              const std::string& new_ref);

}  // namespace ostrel::diff_engine::text
