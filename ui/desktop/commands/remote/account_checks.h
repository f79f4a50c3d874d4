// The remote manager's two checks of a remote's linked forge account: the forge's API asked with
// the bound token, and git reaching the remote through our credential helper.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::remote {

// The commands' handlers, listed in the folder's table.
void account_test(AppState& app, CommandRequest req);
void transport_test(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::remote
