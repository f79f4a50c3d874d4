// Committing the index: subject, description and the amend, sign and sign-off switches go to the
// git service, which makes the commit; the answer is the new commit id.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::changes {

void install_commit(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::changes
