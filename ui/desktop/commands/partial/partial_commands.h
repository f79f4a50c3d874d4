// Partial-clone remotes with the interface's saved settings: the git service configures the
// remote; the saved settings live in the run directory.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::partial {

// The commands' handlers, listed in the folder's table.
void configure_partial(AppState& app, CommandRequest req);
void get_partial_config(AppState& app, CommandRequest req);
void save_partial_config(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::partial
