// The staged difference as one unified-diff text, the input of a generated commit message.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::changes {

void install_staged_diff(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::changes
