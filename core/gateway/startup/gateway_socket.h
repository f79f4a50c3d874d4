// The gateway's Unix socket "gateway.sock" in the run directory: a stale entry from an earlier run
// is removed, and a path that cannot be bound fails the start-up with the reason.
#pragma once

#include <filesystem>

#include "ostrel/common/error.h"

namespace ostrel::gateway::startup {

// Removes a leftover non-folder entry at `path`, then checks with a throw-away socket that the
// listener can be bound there; the error reads "binding gateway UDS: <reason>".
Result<> prepare_gateway_socket(const std::filesystem::path& path);

}  // namespace ostrel::gateway::startup
