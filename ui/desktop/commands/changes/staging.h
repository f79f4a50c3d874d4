// Whole paths: staged, unstaged, restored from the index or a revision, or deleted from the
// working tree; the status stream shows the result.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::changes {

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::changes
