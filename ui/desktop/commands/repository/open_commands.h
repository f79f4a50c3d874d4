// Opening and initialising a repository: the service's id, head and remotes, with the remote
// table and the gateway's copy of the remotes brought up to date.
#pragma once

#include "commands/dispatcher.h"
#include "commands/repo_records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::repository {

// The reply record of open, initialise and clone.
Json repo_open_payload(const gitclient::v1::OpenRepoResponse& reply);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::repository
