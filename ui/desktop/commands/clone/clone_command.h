// Cloning through the git service, with the options normalised the way the interface offers
// them; afterwards the new repository's "origin" remote and partial-clone settings are recorded.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::clone {

// The request of a clone's arguments: filter and patterns trimmed, blank patterns dropped,
// patterns switching sparse checkout on; the argument error text on a bad value.
Result<::gitclient::v1::CloneRequest> clone_request_from_args(const Json& args, std::string_view command);

// The commands' handlers, listed in the folder's table.
void clone_repo(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::clone
