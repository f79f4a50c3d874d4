// Downloads one avatar image for the interface: bounded in size, images only, redirects only to
// https, so a forge-supplied address cannot make the application fetch anything else.
#pragma once

#include <string>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::security {

inline constexpr std::size_t kMaxAvatarBytes = 4 * 1024 * 1024;

// The commands' handlers, listed in the folder's table.
void get_avatar(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::security
