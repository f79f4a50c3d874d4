// Starting the agent proposal bridge at gateway start-up: OSTREL_DISABLE_MCP_HANDSHAKE turns it
// off; OSTREL_MCP_HANDSHAKE_ADDR ("127.0.0.1:59647" by default) is read with the shared
// listen-address reader, the same one the sidecar uses to reach it.
#pragma once

#include <memory>
#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"
#include "proposals/bridge_server.h"

namespace ostrel::gateway::startup {

inline constexpr char kDefaultBridgeAddr[] = "127.0.0.1:59647";

// "ip:port" or "[v6]:port", optionally behind "http://" and with one trailing "/". Fails with
// INVALID_ARGUMENT "invalid socket address syntax".
Result<ListenAddress> parse_bridge_address(const std::string& text);

// The running bridge, or nothing when it is disabled, misconfigured or could not bind (each
// logged); the gateway goes on either way. The bridge serves until the returned object is gone.
std::unique_ptr<proposals::ProposalBridge> start_proposal_bridge(const std::string& token);

}  // namespace ostrel::gateway::startup
