/*
 * Reads the environment and starts up to two listeners over one store and one token: the private
 * socket first, then TCP if an address is set. A listener that reports failure is logged as a
 * warning and its pointer stays null, so callers must test both pointers before use.
 */
#include "proposals/bridge_start.h"

#include "ostrel/common/bridge_address.h"
#include "startup/environment.h"
#include "startup/loggers.h"

namespace ostrel::gateway::proposals {

Result<ListenAddress> parse_bridge_address(const std::string& text) { return parse_listen_address(text); }

ProposalBridges start_proposal_bridge(const std::string& token) {
  auto log = startup::logger(startup::kLogMain);
  ProposalBridges bridges;
  if (startup::env_flag("OSTREL_DISABLE_MCP_HANDSHAKE")) {
    log->info("MCP handshake bridge disabled via OSTREL_DISABLE_MCP_HANDSHAKE");
    return bridges;
  }
  auto failed = [&](const Error& e) {
    log->warn("Failed to start MCP handshake bridge; write-handshake tools will remain unavailable error={}",
              e.message);
  };
  HandshakeStore store;  // one set of proposals behind both listeners
  // The catch turns an exception from the path lookup or the start into the same warning, so TCP
  // is still tried below.
  try {
    auto on_socket = ProposalBridge::start_on_socket(store, bridge_socket_path(), token);
    if (on_socket.ok()) {
      log->info("MCP write-handshake bridge listening addr={}", (*on_socket)->socket().string());
      bridges.socket = std::move(on_socket).value();
    } else {
      failed(on_socket.error());
    }
  } catch (const std::exception& e) { failed(Error{ErrorCode::kUnavailable, e.what()}); }
  auto raw = startup::env_text("OSTREL_MCP_HANDSHAKE_ADDR");
  if (!raw) return bridges;
  Result<ListenAddress> parsed = parse_bridge_address(*raw);
  // Gives up the TCP listener only; a socket bridge started above is still returned and goes on
  // serving.
  if (!parsed.ok()) {
    log->warn("Invalid OSTREL_MCP_HANDSHAKE_ADDR; MCP handshake bridge disabled error={} raw={}",
              parsed.error().message, *raw);
    return bridges;
  }
  auto on_tcp = ProposalBridge::start(store, *parsed, token);
  if (!on_tcp.ok()) {
    failed(on_tcp.error());
    return bridges;
  }
  log->info("MCP write-handshake bridge listening addr={}", (*on_tcp)->address().text());
  bridges.tcp = std::move(on_tcp).value();
  return bridges;
}

}  // namespace ostrel::gateway::proposals
