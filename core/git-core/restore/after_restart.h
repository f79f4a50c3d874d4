// The start-up after a killed service, as far as restore points and rewrites go: an operation
// whose last step is known to be done gets its restore point completed, one killed half way is
// offered for undo, and every other leftover is kept as repo/leftovers.h finds it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "repo/leftovers.h"

namespace ostrel::git_core::restore {

// Start-up only (no operation of this process runs on the repository): finishes what the killed
// operation had all but done, and answers what was done. A merge whose commit was made is
// finished (repo::finish_interrupted_merge). A restore point whose operation reached its end (no
// operation in progress, HEAD moved the way the operation moves it) is completed with HEAD as its
// after state, so it can be undone; one whose operation changed nothing is dropped.
std::vector<repo::Leftover> finish_interrupted_operations(ServiceContext& ctx, const std::string& repo_id,
                                                          const std::filesystem::path& path);

// The undo of the operation whose record a killed service left for `repo_id`, when the start-up
// still proposes it (`action_name` and `run` as proposed): HEAD, index and work tree as they
// were before it. FAILED_PRECONDITION when no such undo is proposed.
Result<std::string> undo_interrupted_operation(ServiceContext& ctx, const std::string& repo_id,
                                               const std::filesystem::path& path, std::string_view action_name,
                                               std::string_view run);

// Start-up: removes the service's own leftovers (repo::remove_own_leftovers), finishes what can be
// finished, and keeps every leftover of the registered repositories in `ctx.recovery` with its
// way out (and logs it).
void recover_after_restart(ServiceContext& ctx);

}  // namespace ostrel::git_core::restore
