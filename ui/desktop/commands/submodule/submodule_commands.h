// Submodules: list, add, update, deinitialise and remove, done by the git service.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::submodule {

// The commands' handlers, listed in the folder's table.
void list(AppState& app, CommandRequest req);
void add(AppState& app, CommandRequest req);
void submodule_update(AppState& app, CommandRequest req);
void submodule_deinit(AppState& app, CommandRequest req);
void submodule_remove(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::submodule
