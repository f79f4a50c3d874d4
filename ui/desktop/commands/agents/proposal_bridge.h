// The application's side of the agent proposal bridge in the gateway: its address, and the
// pending list, decisions and completions, each one HTTP request with the service token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::agents {

// OSTREL_MCP_HANDSHAKE_ADDR (untrimmed), with "http://" in front when it names no scheme and
// without trailing "/"; nothing when it is unset or blank (the run directory's private socket is
// used then, see bridge_address.h).
std::optional<std::string> mcp_handshake_base_url();

// An object's "pending" member (an empty array without one); an array as it is; else [].
Json unwrap_mcp_pending_response(Json value);

// The id as one path segment: every byte but letters, digits, "-", "_" and "~" percent-encoded.
std::string encode_path_segment(std::string_view id);

// "404 Not Found": the status with its standard reason phrase.
std::string status_with_reason(int status);

// The bridge's completion body for the interface's outcome record.
Json completion_body(const Json& result);

// The commands' handlers, listed in the folder's table.
void pending(AppState& app, CommandRequest req);
void approve(AppState& app, CommandRequest req);
void reject(AppState& app, CommandRequest req);
void complete(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::agents
