// Opening a path with the desktop's handler and a terminal at a folder.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::repository {

void install_open_path(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::repository
