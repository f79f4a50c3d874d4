// Whole paths: staged, unstaged, restored from the index or a revision, or deleted from the
// working tree; the status stream shows the result.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::staging {

// The commands' handlers, listed in the folder's table.
void stage(AppState& app, CommandRequest req);
void git_restore_paths(AppState& app, CommandRequest req);
void repo_delete_paths(AppState& app, CommandRequest req);
void unstage(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::staging
