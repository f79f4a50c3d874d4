// Whether a working tree holds no tracked change, asked of git: on a large tree its status takes
// a fraction of the in-process status walk, so checks before an undo, redo or rebase ask it
// first and walk only trees git finds changed (the walk tells line-ending noise from changes).
#pragma once

#include <git2.h>

#include "context/context.h"

namespace ostrel::git_core::restore {

// True when git's status without untracked files lists nothing; git writes the file data it
// refreshed on the way into the index, as a refresh before a two-way merge would. False when git
// lists anything or fails, for a bare repository, and for one with submodules (the walk counts
// what they hold, which this status does not).
bool git_lists_no_tracked_changes(const ServiceContext& ctx, git_repository* repo);

}  // namespace ostrel::git_core::restore
