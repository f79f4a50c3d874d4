// Repository upkeep commands: maintenance runs and their status record.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::maintenance {

// The commands' handlers, listed in the folder's table.
void run_maintenance(AppState& app, CommandRequest req);
void maintenance_status(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::maintenance
