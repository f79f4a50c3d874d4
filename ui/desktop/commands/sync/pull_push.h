// Pull and push: the page's keys mapped onto one sync request; the git service picks the remote,
// the branch and the git command.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::sync {

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::sync
