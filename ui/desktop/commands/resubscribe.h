// Push streams across a gateway restart: a stream breaks with the gateway it ran through, and the
// page that subscribed knows nothing of the restart, so the application opens each one again.
#pragma once

#include <string_view>

#include "commands/dispatcher.h"
#include "commands/state.h"

namespace ostrel::desktop::commands {

// Records an accepted subscription (the latest of its kind replaces the one before).
void remember_subscription(AppState& app, std::string_view name, const Json& args);

// Runs every remembered subscription again through the dispatcher; a subscription whose stream
// still runs is kept as it is by its handler. Failures are logged.
void resubscribe_streams(AppState& app, Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands
