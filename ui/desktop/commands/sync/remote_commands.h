// Remote add, remove, rename, URL change, prune and fetch. A change the git service made is carried
// into the application's remote table, the bindings file and the gateway's remote list, in that
// order, while the repository client stays locked so two changes never interleave.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::sync {

void install_remotes(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::sync
