// Where the agent proposal bridge would listen: OSTREL_MCP_HANDSHAKE_ADDR read as a numeric socket
// address ("127.0.0.1:59647", "[::1]:59647"); host names are refused.
#pragma once

#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"

namespace ostrel::gateway::startup {

inline constexpr char kDefaultBridgeAddr[] = "127.0.0.1:59647";

// The shared listen-address reader without its "http://" form: the bridge's variable is a socket
// address only. Fails with INVALID_ARGUMENT "invalid socket address syntax".
Result<ListenAddress> parse_bridge_address(const std::string& text);

// The bridge is served by its own module, which this build does not contain yet: the start-up
// reads and checks its address all the same and logs that it is not running.
void start_proposal_bridge();

}  // namespace ostrel::gateway::startup
