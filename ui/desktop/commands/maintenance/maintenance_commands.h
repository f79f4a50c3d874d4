// Repository upkeep commands: maintenance runs and their status record, sparse checkout with the
// interface's saved profiles, and partial-clone remotes with the interface's saved settings.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::maintenance {

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::maintenance
