// The sidecar's settings, built once from the environment at start.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "audit/audit_log.h"
#include "ostrel/common/bridge_address.h"
#include "tools/routing.h"

namespace ostrel::mcp_sidecar::server {

// Every group of tools with the area that serves it.
tools::ToolServers served_tools();

struct Settings {
  audit::AuditLog audit;
  bool gateway_configured = false;
  tools::ToolServers tools = served_tools();
};

// Reads OSTREL_GATEWAY_ADDR / _URL, OSTREL_MCP_AUDIT_DISABLED / _LOG / _SIGN_KEY and the run
// directory. Never fails: an unusable signing key is reported once on `warnings` and dropped;
// audit lines that cannot be written are reported there too.
Settings settings_from_env(std::ostream& warnings);

// Where this call reaches the proposal bridge: OSTREL_MCP_HANDSHAKE_ADDR, else OSTREL_GATEWAY_ADDR,
// each only when not blank (the value untrimmed), resolved by resolve_bridge_endpoint (the run
// directory's private socket when neither is set or nothing of ours listens there); nothing when
// the address is unusable or held by another user.
std::optional<BridgeEndpoint> bridge_endpoint();

}  // namespace ostrel::mcp_sidecar::server
