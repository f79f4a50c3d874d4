// Routing of one "tools/call": request checks, then the answer of the tool's group (desktop
// context, radar, local repository tool, write proposal), always as a tool result except for the
// three request errors.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/records.h"

namespace ostrel::mcp_sidecar::tools {

// The tool result, or the JSON-RPC error of a malformed request or an unknown tool.
using ToolCallOutcome = std::variant<nlohmann::json, protocol::JsonRpcError>;

ToolCallOutcome handle_tools_call(bool gateway_configured, const nlohmann::json& params);

protocol::JsonRpcError gateway_not_configured_error(std::string_view tool);
protocol::JsonRpcError gateway_unavailable_error(std::string_view tool);

// The first of "repoPath", "repositoryPath", "root" holding a text; else a "path" text naming
// an existing directory.
std::optional<std::string> repo_path_from_arguments(const nlohmann::json& arguments);

}  // namespace ostrel::mcp_sidecar::tools
