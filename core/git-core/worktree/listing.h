// A repository's working trees as the worktree service lists them: the main one first, then each
// linked worktree with its head, lock, local changes and ahead/behind against the main head.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::worktree {

struct HeadInfo {
  std::string name;    // branch short name; "HEAD" when detached, unborn or unreadable
  std::string commit;  // 40 hex digits, or empty
};
HeadInfo head_info(git_repository* repo);

// Whether `git status` shows anything in `path`. Read-only (no index refresh, no optional locks),
// so a commit running at the same time never meets our index.lock. When git cannot answer, the
// status engine on `repo` decides (false without one).
bool worktree_has_local_changes(ServiceContext& ctx, const std::filesystem::path& path, git_repository* repo);

// The main entry ("primary") then the linked worktrees in libgit2's order. A libgit2 failure:
// "GIT.WORKTREE.LIST_FAILED: <repo_path> (<libgit2 text>)".
Result<std::vector<gitclient::v1::WorktreeEntry>> collect_worktrees(ServiceContext& ctx,
                                                                    const std::filesystem::path& repo_path);

// `git worktree add` and `git worktree remove` argument lists; "--" keeps path, branch and start
// point from reading as options.
std::vector<std::string> build_worktree_add_args(const std::string& path, const std::string& branch, bool create_branch,
                                                 bool detach, bool force, const std::string& start_point);
std::vector<std::string> build_worktree_remove_args(const std::string& path, bool force);

}  // namespace ostrel::git_core::worktree
