#include "startup/proposal_bridge.h"

#include "startup/environment.h"
#include "startup/loggers.h"

namespace ostrel::gateway::startup {

Result<ListenAddress> parse_bridge_address(const std::string& text) {
  if (text.starts_with("http://")) return invalid_argument(kInvalidSocketAddressText);
  return parse_listen_address(text);
}

void start_proposal_bridge() {
  auto log = logger(kLogMain);
  if (env_flag("OSTREL_DISABLE_MCP_HANDSHAKE")) {
    log->info("MCP handshake bridge disabled via OSTREL_DISABLE_MCP_HANDSHAKE");
    return;
  }
  std::string raw = env_text("OSTREL_MCP_HANDSHAKE_ADDR").value_or(kDefaultBridgeAddr);
  Result<ListenAddress> parsed = parse_bridge_address(raw);
  if (!parsed.ok()) {
    log->warn("Invalid OSTREL_MCP_HANDSHAKE_ADDR; MCP handshake bridge disabled error={} raw={}",
              parsed.error().message, raw);
    return;
  }
  log->warn("Failed to start MCP handshake bridge; write-handshake tools will remain unavailable error={}",
            "the proposal bridge is not part of this build");
}

}  // namespace ostrel::gateway::startup
