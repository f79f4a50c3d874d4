// Proposed follow-up actions: one stream of them for the repository the page follows, and the
// run of one action, which the git service carries out only when it proposed it itself.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::integration {

void install_proposed_actions(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::integration
