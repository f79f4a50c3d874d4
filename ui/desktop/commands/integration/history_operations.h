// Merge, rebase, cherry-pick, revert and reset: relays to the git service, which does the work
// and takes the restore point; the page gets the service's message back.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::integration {

// The reset mode a page's text asks for: "soft" and "hard" after trimming, everything else mixed.
std::int32_t reset_mode_from_text(const std::optional<std::string>& mode);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::integration
