// Where the agent proposal bridge would listen: OSTREL_MCP_HANDSHAKE_ADDR read as a numeric socket
// address ("127.0.0.1:59647", "[::1]:59647"); host names are refused.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace ostrel::gateway {

inline constexpr char kDefaultBridgeAddr[] = "127.0.0.1:59647";

struct SocketAddress {
  std::string host;  // without brackets
  bool v6 = false;
  uint16_t port = 0;
  std::string text() const { return v6 ? "[" + host + "]:" + std::to_string(port) : host + ":" + std::to_string(port); }
};

// The address, or the parse error's text.
std::variant<SocketAddress, std::string> parse_socket_address(const std::string& text);

}  // namespace ostrel::gateway
