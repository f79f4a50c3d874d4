// One message in, at most one answer out: the MCP methods, tool calls with their audit line, and
// the JSON-RPC errors of unreadable messages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/settings.h"

namespace ostrel::mcp_sidecar::server {

// The compact JSON answer, or nothing for a notification (a request without an "id" member).
std::optional<std::string> handle_frame(const Settings& settings, std::string_view body);

// The answer to a message that was too large to read, given the head of it that was kept (its id
// is answered when the head shows it).
std::string request_too_large_answer(std::string_view head);

// How much of an oversized message is kept to find its id in.
inline constexpr std::size_t kOversizedHeadBytes = 64 * 1024;

}  // namespace ostrel::mcp_sidecar::server
