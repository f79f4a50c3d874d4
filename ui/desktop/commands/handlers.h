// Installs every command handler of the application into the dispatcher, area by area.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands {

void install_handlers(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands
