// Merge, rebase, cherry-pick, revert and reset: relays to the git service, which does the work
// and takes the restore point; the page gets the service's message back.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::rewrite {

// The reset mode a page's text asks for: "soft" and "hard" after trimming, everything else mixed.
std::int32_t reset_mode_from_text(const std::optional<std::string>& mode);

// The commands' handlers, listed in the folder's table.
void merge(AppState& app, CommandRequest req);
void rebase(AppState& app, CommandRequest req);
void cherry_pick(AppState& app, CommandRequest req);
void revert(AppState& app, CommandRequest req);
void reset(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::rewrite
