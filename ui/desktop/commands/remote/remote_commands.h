// Remote add, remove, rename, URL change and prune. A change the git service made is carried
// into the application's remote table, the bindings file and the gateway's remote list, in that
// order, while the repository client stays locked so two changes never interleave.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::remote {

// The commands' handlers, listed in the folder's table.
void add_remote(AppState& app, CommandRequest req);
void remove_remote(AppState& app, CommandRequest req);
void rename_remote(AppState& app, CommandRequest req);
void set_remote_url(AppState& app, CommandRequest req);
void prune_remote(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::remote
