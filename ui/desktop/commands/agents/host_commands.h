// The agent host commands: which known hosts are installed and hold the sidecar's entry, and the
// registration that writes the entry into one host's configuration file.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::agents {

// The commands' handlers, listed in the folder's table.
void detect(AppState& app, CommandRequest req);
void connect(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::agents
