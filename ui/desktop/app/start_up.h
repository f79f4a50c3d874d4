// The first steps of every start of the application, windowed or headless: our gateway, then the
// clients to it.
#pragma once

#include <optional>

#include "backend/launch.h"
#include "commands/clients.h"

namespace ostrel::desktop::app {

// Launches the gateway into `backend` (a gateway of ours that ends, killed or crashed, is started
// again, and the streams follow it) and makes the clients to it. A failure prints "Failed to
// start Ostrel: " and the reason on standard error, leaves no gateway running and gives none, so
// that the program ends with a failing status a launcher or script can tell.
std::optional<commands::Clients> start_gateway(std::optional<backend::BackendProcess>& backend);

}  // namespace ostrel::desktop::app
