// The CI commands: the checks of one commit, and a re-run of one check, through the gateway.
#pragma once

#include "commands/dispatcher.h"
#include "commands/forge/records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::forge {

CiCheckPayload map_ci_check(gitclient::v1::CiCheck check);

// The commands' handlers, listed in the folder's table.
void get_status(AppState& app, CommandRequest req);
void rerun(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::forge
