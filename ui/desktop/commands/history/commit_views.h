// Read-only views of history: one commit's details, a reference's reflog and the commits per day.
#pragma once

#include <string>

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::history {

// The details record; "sha" is the revision text the caller sent, not the resolved id.
Json commit_details_payload(const std::string& sha, const gitclient::v1::CommitDetailsResponse& reply);
// "added", "deleted", "renamed", else "modified".
std::string file_change_status_label(std::int32_t change);

// The commands' handlers, listed in the folder's table.
void commit_details(AppState& app, CommandRequest req);
void list_reflog(AppState& app, CommandRequest req);
void commit_distribution(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::history
