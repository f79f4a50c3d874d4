// The pull-request commands (list, view, merge, review, comment): one call each to the gateway's
// pull-request service, the replies mapped to the interface's records.
#pragma once

#include <optional>

#include "commands/dispatcher.h"
#include "commands/forge/records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::forge {

// Nothing for a summary without an id.
std::optional<PullRequestSummaryPayload> summarize_pr(gitclient::v1::PullRequestSummary summary);
// Nothing for a detail without a summary or whose summary has no id.
std::optional<Json> detail_payload(gitclient::v1::PullRequestDetail detail);

// The commands' handlers, listed in the folder's table.
void list(AppState& app, CommandRequest req);
void view(AppState& app, CommandRequest req);
void merge(AppState& app, CommandRequest req);
void review(AppState& app, CommandRequest req);
void comment(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::forge
