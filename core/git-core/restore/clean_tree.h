// Whether a working tree holds no tracked change. Checks before an undo, redo or rebase ask it
// first and walk only trees found changed (the walk tells line-ending noise from changes): the
// index file alone proves the usual clean tree, git's status tells the rest.
#pragma once

#include <git2.h>

#include <string_view>

#include "context/context.h"

namespace ostrel::git_core::restore {

// True when git's status without untracked files would list nothing, proven from the index file
// and lstat alone, without starting git: every entry is a plain stage-0 file or link (no flags, no
// submodule), the index's cached root tree is HEAD's tree, and every file's lstat data is exactly
// its entry's and older than the index (not racily clean). Any doubt answers false; the caller
// then asks git. False for a bare repository and for one with submodules.
bool index_proves_no_tracked_changes(git_repository* repo);

// True when git's status without untracked files lists nothing; git writes the file data it
// refreshed on the way into the index, as a refresh before a two-way merge would. False when git
// lists anything or fails, for a bare repository, and for one with submodules (the walk counts
// what they hold, which this status does not).
bool git_lists_no_tracked_changes(const ServiceContext& ctx, git_repository* repo);

// The first answers true, else the second's answer.
bool no_tracked_changes(const ServiceContext& ctx, git_repository* repo);

// What a change of history asks of the repository first: no git operation under way, else
// FAILED_PRECONDITION "Finish the current Git operation before <doing>."; no tracked change (the
// proof above, else git's status read with renames, whose noise does not count), else
// FAILED_PRECONDITION "Commit, stash, or discard tracked changes before <doing>.". A status that
// cannot be read is INTERNAL "<code>: <what> (<error>)".
Result<> ensure_ready_for_history_change(ServiceContext& ctx, git_repository* repo, std::string_view doing,
                                         std::string_view code, std::string_view what);

}  // namespace ostrel::git_core::restore
