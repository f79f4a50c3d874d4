// The CI commands: the checks of one commit, and a re-run of one check, through the gateway.
#pragma once

#include "commands/dispatcher.h"
#include "commands/integration_records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::forge {

CiCheckPayload map_ci_check(gitclient::v1::CiCheck check);

void install_ci(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::forge
