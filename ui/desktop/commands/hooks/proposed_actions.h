// Proposed follow-up actions: one stream of them for the repository the page follows, and the
// run of one action, which the git service carries out only when it proposed it itself.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::hooks {

// The commands' handlers, listed in the folder's table.
void subscribe(AppState& app, CommandRequest req);
void run_action(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::hooks
