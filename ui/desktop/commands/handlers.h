// The one place the command folders' tables come together: every command the page may call.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands {

// Every folder's table, in folder order; each name once.
const CommandTable& command_table();

// Installs every command of command_table into the dispatcher.
void install_handlers(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands
