// The staged difference as one unified-diff text, the input of a generated commit message.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::staging {

// The commands' handlers, listed in the folder's table.
void get_staged_diff(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::staging
