// Carrying the index and the work tree from one commit to another without losing anything: git's
// two-way merge of a checkout refuses when an untracked or ignored file, or a changed one, stands
// in the way, and keeps a sparse checkout sparse. Callers make this move before any branch moves,
// so a refusal leaves branch, HEAD, index and files as they were.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::restore {

// Updates index and work tree from what HEAD holds now to commit `to`, and leaves HEAD detached
// at `to` (its reflog entry reads `reflog_text`); the caller attaches it to the branch it moves.
// No hook runs and no submodule is entered, as for a plain index and tree update. A refusal is
// FAILED_PRECONDITION with git's text, which names the path; a git that cannot start is INTERNAL.
Result<> carry_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path, const std::string& to,
                         std::string_view reflog_text);

// Moves the checked-out branch `branch_ref` from `from` (where it and HEAD are now) to `to` with
// `reflog_text`, the index and work tree first; HEAD ends attached to the branch. A failure after
// the files moved puts them back. Reference failures are INTERNAL
// "<failure_code>: <branch_ref> (<libgit2 error>)".
Result<> move_branch_with_work_tree(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                    git_repository* repo, const std::string& branch_ref, const std::string& from,
                                    const std::string& to, std::string_view reflog_text, std::string_view failure_code);

}  // namespace ostrel::git_core::restore
