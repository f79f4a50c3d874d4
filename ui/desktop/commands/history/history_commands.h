// The history subscription (one running stream, reused while it runs for the same target, else
// replaced) and the history page read to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::history {

// repoId, limit (default 100), page token and revision joined by NUL: the identity of a history
// subscription.
std::string history_subscription_key(const std::string& repo_id, std::optional<std::uint32_t> limit,
                                     const std::optional<std::string>& page_token,
                                     const std::optional<std::string>& revision);

// The commands' handlers, listed in the folder's table.
void subscribe_history(AppState& app, CommandRequest req);
void fetch_page(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::history
