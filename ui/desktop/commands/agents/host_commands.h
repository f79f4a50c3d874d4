// The agent host commands: which known hosts are installed and hold the sidecar's entry, and the
// registration that writes the entry into one host's configuration file.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::agents {

void install_hosts(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::agents
