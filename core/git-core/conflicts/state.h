// What a stopped merge, cherry-pick, revert or rebase looks like: which operation is in progress
// and, for every conflicted file, its three sides with the commits they come from. The index is
// read first; only when it lists no conflict is git asked, in a fixed order of fallbacks.
#pragma once

#include <git2.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::conflicts {

using Operation = gitclient::v1::ConflictOperation;

// The operation in progress from the repository state, or from the first of MERGE_HEAD,
// CHERRY_PICK_HEAD and REVERT_HEAD that resolves when the state is clean or bisect. Never fails.
Operation detect_conflict_operation(git_repository* repo);

// The conflict state of the repository at exactly `repo_path`. Failures: "GIT.REPO.OPEN_FAILED",
// "GIT.CONFLICT.STATE_FAILED" (index unreadable or its conflicts not walkable).
Result<gitclient::v1::GetConflictStateResponse> collect_conflict_state(const ServiceContext& ctx,
                                                                       const std::filesystem::path& repo_path);

// A path as git printed it: NULs and white space off both ends, every leading "./" removed.
std::string normalize_conflict_path_from_git_output(std::string_view text);

// The porcelain codes of an unmerged entry: UU, AA, AU, UA, DU, UD, DD.
bool is_unmerged_porcelain_status(char x, char y);

}  // namespace ostrel::git_core::conflicts
