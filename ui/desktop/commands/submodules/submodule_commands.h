// Submodules: list, add, update, deinitialise and remove, done by the git service.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::submodules {

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::submodules
