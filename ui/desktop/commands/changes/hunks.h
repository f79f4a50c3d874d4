// One hunk, or one change inside a hunk, of a file's diff staged, unstaged or discarded by the
// git service; a discard names the hunk's start lines too, so a stale view changes nothing.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::changes {

void install_hunks(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::changes
