// The diff of one path for hunk staging, computed in this process instead of by a git child:
// starting git costs more than the diff of a file. It is made only where git would print the
// very same hunks (a plain file in both versions, no filters, attributes or line-ending
// conversion that git would apply, text as git sees text); everywhere else the caller asks git.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::git_core::staging {

// The diff of the repository-relative `path` (working tree against index, or index against
// HEAD with `cached`) in the fixed form of diff_patch_for_hunk: the same hunk lines and headers
// as git's, under a file header of the "diff --git", "---" and "+++" lines. Empty when both
// sides hold the same bytes; nothing when only git can tell. `base`, when given, receives the
// id of the older side's blob.
std::optional<std::string> direct_hunk_diff(const std::filesystem::path& workdir, std::string_view path, bool cached,
                                            git_oid* base = nullptr);

}  // namespace ostrel::git_core::staging
