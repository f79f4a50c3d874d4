// Starting the agent proposal bridge when the gateway starts: OSTREL_DISABLE_MCP_HANDSHAKE turns it
// off. It always serves the run directory's private socket (bridge_address.h), where our own
// clients reach it; OSTREL_MCP_HANDSHAKE_ADDR, read with the shared listen-address reader (the
// one the sidecar uses to reach it), adds a loopback TCP listener over the same proposals.
#pragma once

#include <memory>
#include <string>

#include "ostrel/common/error.h"
#include "ostrel/common/listen_address.h"
#include "proposals/bridge_server.h"

namespace ostrel::gateway::proposals {

// "ip:port" or "[v6]:port", optionally behind "http://" and with one trailing "/". Fails with
// INVALID_ARGUMENT "invalid socket address syntax".
Result<ListenAddress> parse_bridge_address(const std::string& text);

// The running listeners; each is absent when disabled, misconfigured or unable to bind (each
// logged), and the gateway goes on either way. They serve until the object is gone.
struct ProposalBridges {
  std::unique_ptr<ProposalBridge> socket;
  std::unique_ptr<ProposalBridge> tcp;
};
ProposalBridges start_proposal_bridge(const std::string& token);

}  // namespace ostrel::gateway::proposals
