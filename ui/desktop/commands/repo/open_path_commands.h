// Opening a path with the desktop's handler and a terminal at a folder.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::repo {

// The commands' handlers, listed in the folder's table.
void open_path(AppState& app, CommandRequest req);
void open_terminal(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::repo
