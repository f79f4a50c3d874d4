// The remote manager's two checks of a remote's linked forge account: the forge's API asked with
// the bound token, and git reaching the remote through our credential helper.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::sync {

void install_remote_account_tests(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::sync
