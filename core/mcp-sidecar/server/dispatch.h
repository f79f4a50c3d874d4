// One message in, at most one answer out: the MCP methods, tool calls with their audit line, and
// the JSON-RPC errors of unreadable messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/settings.h"

namespace ostrel::mcp_sidecar::server {

// The compact JSON answer, or nothing for a notification (a request without an "id" member).
std::optional<std::string> handle_frame(const Settings& settings, std::string_view body);

// The answer to a message that was too large to read.
std::string request_too_large_answer();

}  // namespace ostrel::mcp_sidecar::server
