// Whole-path staging: paths go to the index or back to HEAD's entries; the status stream shows
// the result.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::changes {

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::changes
