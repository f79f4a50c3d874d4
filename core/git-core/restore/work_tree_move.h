// Carrying the index and the work tree from one commit to another without losing anything: git's
// two-way merge refuses when an untracked, ignored or changed file stands in the way, and keeps a
// sparse checkout sparse. Callers make this move before any reference moves, so a refusal leaves
// branch, HEAD, index and files as they were.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::restore {

// Updates index and work tree from commit `from` (what HEAD holds now) to commit `to`. A refusal
// is FAILED_PRECONDITION with git's text, which names the path; a git that cannot start is INTERNAL.
// `index_fresh`: the index's file data was refreshed just before, so no refresh comes first.
Result<> carry_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path, const std::string& from,
                         const std::string& to, bool index_fresh = false);

// Moves the checked-out branch `branch_ref` from `from` to `to` with `reflog_text`, the index and
// work tree first; HEAD ends attached to the branch. A failure after the files moved puts them
// back. Reference failures are INTERNAL "<failure_code>: <branch_ref> (<libgit2 error>)".
Result<> move_branch_with_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                    git_repository* repo, const std::string& branch_ref, const std::string& from,
                                    const std::string& to, std::string_view reflog_text, std::string_view failure_code,
                                    bool index_fresh = false);

}  // namespace ostrel::git_core::restore
