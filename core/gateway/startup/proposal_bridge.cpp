#include "startup/proposal_bridge.h"

#include <arpa/inet.h>

#include "startup/environment.h"
#include "startup/loggers.h"

namespace ostrel::gateway::startup {

Result<SocketAddress> parse_socket_address(const std::string& text) {
  const Error invalid = invalid_argument("invalid socket address syntax");
  SocketAddress addr;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return invalid;
    addr.host = text.substr(1, close - 1);
    addr.v6 = true;
    port = text.substr(close + 2);
    in6_addr a6;
    if (inet_pton(AF_INET6, addr.host.c_str(), &a6) != 1) return invalid;
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return invalid;
    addr.host = text.substr(0, colon);
    port = text.substr(colon + 1);
    in_addr a4;
    if (inet_pton(AF_INET, addr.host.c_str(), &a4) != 1) return invalid;
  }
  if (port.empty() || port.size() > 5) return invalid;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return invalid;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return invalid;
  addr.port = static_cast<uint16_t>(value);
  return addr;
}

void start_proposal_bridge() {
  auto log = logger(kLogMain);
  if (env_flag("OSTREL_DISABLE_MCP_HANDSHAKE")) {
    log->info("MCP handshake bridge disabled via OSTREL_DISABLE_MCP_HANDSHAKE");
    return;
  }
  std::string raw = env_text("OSTREL_MCP_HANDSHAKE_ADDR").value_or(kDefaultBridgeAddr);
  Result<SocketAddress> parsed = parse_socket_address(raw);
  if (!parsed.ok()) {
    log->warn("Invalid OSTREL_MCP_HANDSHAKE_ADDR; MCP handshake bridge disabled error={} raw={}",
              parsed.error().message, raw);
    return;
  }
  log->warn("Failed to start MCP handshake bridge; write-handshake tools will remain unavailable error={}",
            "the proposal bridge is not part of this build");
}

}  // namespace ostrel::gateway::startup
