// Predicts what merging a target into the current revision would do, without touching references,
// the index, the working tree or the object store. The conflicting paths come from git's own
// merge of the two trees (reads/merge_trial.h, whose objects go to a throw-away store), so the
// prediction is the merge the user then runs; libgit2's in-memory merge treats renames differently.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::conflicts {

// The report for `current` and `target` (revisions, used as given). Failures are failed
// preconditions: "Failed to resolve current ref {}", "Current ref {} does not point to a commit",
// the same for "target", "Failed to calculate merge base", "Failed to simulate merge in memory".
Result<gitclient::v1::GetConflictPreflightResponse> preflight_merge_conflicts(const ServiceContext& ctx,
                                                                              git_repository* repo,
                                                                              const std::string& current,
                                                                              const std::string& target);

}  // namespace ostrel::git_core::conflicts
