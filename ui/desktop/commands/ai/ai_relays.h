// The AI commands that relay one call each to the AI service: explanations, conflict
// resolutions, commit messages, provider settings, model lists, connection tests, browser
// sign-in start, sign-in status and sign-out.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::ai {

void install_relays(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::ai
