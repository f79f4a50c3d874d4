/*
 * Brings the bridge up in steps: the disabling flag is checked first, then the address is parsed,
 * then the bridge is started and its address recorded. A failure before the bridge is up ends in a
 * log line and a null pointer, so a caller must test the result.
 */
#include "startup/proposal_bridge.h"

#include "ostrel/common/bridge_address.h"
#include "startup/environment.h"
#include "startup/loggers.h"

namespace ostrel::gateway::startup {

Result<ListenAddress> parse_bridge_address(const std::string& text) { return parse_listen_address(text); }

std::unique_ptr<proposals::ProposalBridge> start_proposal_bridge(const std::string& token) {
  auto log = logger(kLogMain);
  if (env_flag("OSTREL_DISABLE_MCP_HANDSHAKE")) {
    log->info("MCP handshake bridge disabled via OSTREL_DISABLE_MCP_HANDSHAKE");
    return nullptr;
  }
  std::string raw = env_text("OSTREL_MCP_HANDSHAKE_ADDR").value_or(kDefaultBridgeAddr);
  Result<ListenAddress> parsed = parse_bridge_address(raw);
  if (!parsed.ok()) {
    log->warn("Invalid OSTREL_MCP_HANDSHAKE_ADDR; MCP handshake bridge disabled error={} raw={}",
              parsed.error().message, raw);
    return nullptr;
  }
  auto bridge = proposals::ProposalBridge::start(proposals::HandshakeStore{}, *parsed, token);
  if (!bridge.ok()) {
    log->warn("Failed to start MCP handshake bridge; write-handshake tools will remain unavailable error={}",
              bridge.error().message);
    return nullptr;
  }
  log->info("MCP write-handshake bridge listening addr={}", (*bridge)->address().text());
  // Recording follows the start because the default address asks for port 0, and the real port
  // exists only after binding. An exception here costs the record, not the running bridge.
  try {
    record_bridge_address((*bridge)->address());
  } catch (const std::exception& e) {
    log->warn("Could not record the proposal bridge address; the application will not reach it error={}", e.what());
  }
  return std::move(bridge).value();
}

}  // namespace ostrel::gateway::startup
