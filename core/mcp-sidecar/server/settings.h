// The sidecar's settings, built once from the environment at start.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "audit/audit_log.h"

namespace ostrel::mcp_sidecar::server {

struct Settings {
  audit::AuditLog audit;
  bool gateway_configured = false;
};

// Reads OSTREL_GATEWAY_ADDR / _URL, OSTREL_MCP_AUDIT_DISABLED / _LOG / _SIGN_KEY and the run
// directory. Never fails: an unusable signing key is reported once on `warnings` and dropped;
// audit lines that cannot be written are reported there too.
Settings settings_from_env(std::ostream& warnings);

// The proposal bridge address for this call: OSTREL_MCP_HANDSHAKE_ADDR, else OSTREL_GATEWAY_ADDR,
// each only when not blank (the value untrimmed), else the address the gateway recorded in the run
// directory while this user still listens there.
std::optional<std::string> bridge_address();

}  // namespace ostrel::mcp_sidecar::server
