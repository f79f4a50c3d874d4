// Fetch, pull and push: the page's keys mapped onto one sync request; the git service picks the
// remote, the branch and the git command.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::sync {

// The commands' handlers, listed in the folder's table.
void pull(AppState& app, CommandRequest req);
void push(AppState& app, CommandRequest req);
void fetch(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::sync
