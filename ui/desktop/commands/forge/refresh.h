// Asks the gateway to rebuild its forge adapters after a credential or default account changed,
// and the one place the commands record a warning that the interface is not told about.
#pragma once

#include <string_view>

#include "commands/clients.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::forge {

// Sends SystemService/RefreshForgeAdapters under the system client's lock; any reply is success.
// The error is the command frame's text for the failed call.
Result<> refresh_forge_adapters(Clients& clients);

// One warning line on standard error (standard output carries the harness's answers):
// the message and the failure's text in the field `error`. Never given a secret.
void log_warning(std::string_view message, std::string_view error);

}  // namespace ostrel::desktop::commands::forge
