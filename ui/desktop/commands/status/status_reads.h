// Status and change-detection reads: the full status as a replacing "status:update" record (which
// also resets the stream's memory of what the page holds), the summary, the epoch and the
// history fingerprint.
#pragma once

#include "commands/dispatcher.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::status {

// The summary record: "repoId", "headRef", "changeCount", "dirty".
Json status_summary_reply_body(const gitclient::v1::StatusSummary& reply);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::status
