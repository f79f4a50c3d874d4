// Committing the index: subject, description and the amend, sign and sign-off switches go to the
// git service, which makes the commit; the answer is the new commit id.
#pragma once

#include <string>

#include "commands/dispatcher.h"
#include "commands/frame.h"

namespace ostrel::desktop::commands::commit {

// What a commit that failed in transit says first: the request reached the service, which may
// have made the commit before the connection broke.
inline constexpr char kCommitMayHaveLanded[] =
    "The commit may have landed: the git service stopped before it answered. Check the history before committing "
    "again. ";

// The failure of a commit call: its message after kCommitMayHaveLanded when the call
// broke in transit (unavailable, cancelled, out of time, unknown) rather than before it was sent.
Failure commit_failure(const CallFailure& failure);

// The commands' handlers, listed in the folder's table.
void git_commit(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::commit
