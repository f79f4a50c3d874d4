// Starting the agent proposal bridge at gateway start-up: OSTREL_DISABLE_MCP_HANDSHAKE turns it
// off; OSTREL_MCP_HANDSHAKE_ADDR is read with the shared listen-address reader, the same one the
// sidecar uses to reach it. Unset, the bridge takes a free loopback port; either way the bound
// address is recorded in the run directory for our own clients (bridge_address.h).
#pragma once

#include <memory>
#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"
#include "proposals/bridge_server.h"

namespace ostrel::gateway::startup {

// A fixed default port could be bound first by another user, who would then receive the token.
inline constexpr char kDefaultBridgeAddr[] = "127.0.0.1:0";

// "ip:port" or "[v6]:port", optionally behind "http://" and with one trailing "/". Fails with
// INVALID_ARGUMENT "invalid socket address syntax".
Result<ListenAddress> parse_bridge_address(const std::string& text);

// The running bridge, or nothing when it is disabled, misconfigured or could not bind (each
// logged); the gateway goes on either way. The bridge serves until the returned object is gone.
// The recorded address outlives it: clients check that this user still listens there.
std::unique_ptr<proposals::ProposalBridge> start_proposal_bridge(const std::string& token);

}  // namespace ostrel::gateway::startup
