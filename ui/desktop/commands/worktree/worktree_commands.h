// Linked worktrees: list, create and delete through the worktree service.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::worktree {

// The commands' handlers, listed in the folder's table.
void list(AppState& app, CommandRequest req);
void create(AppState& app, CommandRequest req);
void remove(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::worktree
