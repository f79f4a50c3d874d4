// Where the agent proposal bridge would listen: OSTREL_MCP_HANDSHAKE_ADDR read as a numeric socket
// address ("127.0.0.1:59647", "[::1]:59647"); host names are refused.
#pragma once

#include <cstdint>
#include <string>

#include "ostrel/common/error.h"

namespace ostrel::gateway::startup {

inline constexpr char kDefaultBridgeAddr[] = "127.0.0.1:59647";

struct SocketAddress {
  std::string host;  // without brackets
  bool v6 = false;
  uint16_t port = 0;
  std::string text() const { return v6 ? "[" + host + "]:" + std::to_string(port) : host + ":" + std::to_string(port); }
};

// The address, or INVALID_ARGUMENT "invalid socket address syntax".
Result<SocketAddress> parse_socket_address(const std::string& text);

// The bridge is served by its own module, which this build does not contain yet: the start-up
// reads and checks its address all the same and logs that it is not running.
void start_proposal_bridge();

}  // namespace ostrel::gateway::startup
