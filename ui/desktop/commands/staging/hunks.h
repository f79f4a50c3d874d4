// One hunk, or one change inside a hunk, of a file's diff staged, unstaged or discarded by the
// git service; a discard names the hunk's start lines too, so a stale view changes nothing.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::staging {

// The commands' handlers, listed in the folder's table.
void stage_hunk(AppState& app, CommandRequest req);
void unstage_hunk(AppState& app, CommandRequest req);
void discard_hunk(AppState& app, CommandRequest req);
void stage_change(AppState& app, CommandRequest req);
void unstage_change(AppState& app, CommandRequest req);
void discard_change(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::staging
