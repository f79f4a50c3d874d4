// The status subscription: one running stream of the repository's status, reused while it runs
// for the same repository, else replaced.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::status {

// The command's handler, listed in the folder's table.
void subscribe_status(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::status
