// Interactive rebase: the preview of a range's commits and the run of the plan the user edited.
// The git service checks the plan against the range and runs it.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::rewrite {

// pick, squash, fixup, drop, reword (trimmed, ASCII case ignored) as 1 to 5; any other word is
// "Unsupported interactive rebase action: {word as given}".
Result<std::int32_t> interactive_rebase_action_value(std::string_view action);

// The commands' handlers, listed in the folder's table.
void preview(AppState& app, CommandRequest req);
void start(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::rewrite
