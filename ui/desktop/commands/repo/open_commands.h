// Opening and initialising a repository: the service's id, head and remotes, with the remote
// table and the gateway's copy of the remotes brought up to date.
#pragma once

#include "commands/dispatcher.h"
#include "commands/remotes.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::repo {

// The reply record of open, initialise and clone.
Json repo_open_payload(const gitclient::v1::OpenRepoResponse& reply);

// The commands' handlers, listed in the folder's table.
void repo_open(AppState& app, CommandRequest req);
void repo_init(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::repo
