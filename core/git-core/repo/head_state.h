// What HEAD is: its commit, a name for it, the checked-out local branch, and the argument that
// names a commit-ish target to git.
#pragma once

#include <git2.h>
#include "ostrel/common/error.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/libgit2.h"
#include "context/context.h"

namespace ostrel::git_core::repo {

// The commit HEAD points at. Failures: "GIT.REPO.HEAD_FAILED" (context "HEAD"), or failed
// precondition "Repository HEAD does not point to a commit.".
Result<> current_head_oid(git_repository* repo, git_oid* out);

// "refs/heads/<b>" on a branch, "refs/tags/<t>" on a detached HEAD that a tag names exactly,
// "HEAD" on another detached HEAD, "" when HEAD cannot be read.
std::string current_head_ref(const ServiceContext& ctx, git_repository* repo);

std::optional<std::string> current_local_branch_name(git_repository* repo);

// "refs/heads/<name>", or failed precondition "This action requires an active local branch.".
Result<> current_local_branch_ref(git_repository* repo, std::string* out);

// The text to pass to git for a commit-ish target: tags as "<tag>^{commit}", other targets
// unchanged; none with `error` set when a tag does not resolve or leads to no commit.
std::optional<std::string> commitish_arg_for_repo(git_repository* repo, std::string_view target, std::string_view label,
                                                  Libgit2Error* error);

}  // namespace ostrel::git_core::repo
