// Status and change-detection reads: the full status as a replacing "status:update" record (which
// also resets the stream's memory of what the page holds), the summary, the epoch and the
// history fingerprint.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::status {

// The summary record: "repoId", "headRef", "changeCount", "dirty".
Json status_summary_reply_body(const gitclient::v1::StatusSummary& reply);

// The commands' handlers, listed in the folder's table.
void get_status(AppState& app, CommandRequest req);
void repo_get_status_summary(AppState& app, CommandRequest req);
void get_repo_epoch(AppState& app, CommandRequest req);
void get_history_fingerprint(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::status
