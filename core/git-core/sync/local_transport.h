// Fetching from and pushing to a remote that is a folder on this machine: no credential helper or
// certificate pins take part. Pushes run in process with libgit2; fetches run git.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::sync {

// Fetches `branch` ("refs/heads/<b>:refs/remotes/<remote>/<b>") or, without one, the remote's
// configured refspecs, with git run in `repo_dir` (so a relative path resolves as git resolves
// it) and no pin probe: nothing leaves the machine. git sends the remote's packed objects as they
// are, where an in-process fetch would rebuild every object into a new pack. Errors carry git's
// text.
Result<> fetch_from_local_remote(const ServiceContext& g, const std::filesystem::path& repo_dir,
                                 const std::string& remote_name, const std::optional<std::string>& branch);

// Outcome of an in-process push: done, or the target is a repository with a working tree, which
// libgit2 does not push to (the caller then runs git).
enum class LocalPush { kDone, kNeedsGit };

// Pushes the refspecs to the remote's push location with libgit2. Every reference the remote
// does not accept fails the push with "<ref>: <remote's reason>"; other errors carry libgit2's text.
Result<LocalPush> push_refspecs_to_local_remote(git_repository* repo, const std::filesystem::path& repo_dir,
                                               const std::string& remote_name,
                                               const std::vector<std::string>& refspecs);

// The refspecs of an in-process branch push: the branch (with "+" when forced) and, with
// `push_tags`, every local tag.
Result<std::vector<std::string>> local_branch_push_refspecs(git_repository* repo, std::string_view branch, bool force,
                                                            bool push_tags);

// After an in-process push with set-upstream: branch.<b>.remote and branch.<b>.merge, then a
// fetch of the branch from that remote.
Result<> set_upstream_after_local_push(git_repository* repo, const std::filesystem::path& repo_dir,
                                       const std::string& remote_name, const std::string& branch);

}  // namespace ostrel::git_core::sync
