// Routing of one "tools/call": request checks, then the answer of the tool's group (desktop
// context, radar, local repository tool, write proposal), always as a tool result except for the
// three request errors. The groups are served by the areas that own them, which register here.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/records.h"
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::tools {

// The tool result, or the JSON-RPC error of a malformed request or an unknown tool.
using ToolCallOutcome = std::variant<nlohmann::json, protocol::JsonRpcError>;

// What answers each group of tools; a group nobody serves is refused like a tool without its gateway.
struct ToolServers {
  // "fleet.radar": always a tool result.
  std::function<nlohmann::json(const nlohmann::json& arguments)> fleet_radar;
  // A read tool on the local repository at `repo_path`: always a tool result.
  std::function<nlohmann::json(ToolKind kind, const nlohmann::json& arguments, const std::string& repo_path)>
      local_repository;
  // A write proposal: the outcome as a tool result, nothing when it could not be proposed.
  std::function<std::optional<nlohmann::json>(ToolKind kind, const nlohmann::json& arguments)> proposal;
};

ToolCallOutcome handle_tools_call(const ToolServers& servers, bool gateway_configured, const nlohmann::json& params);

protocol::JsonRpcError gateway_not_configured_error(std::string_view tool);
protocol::JsonRpcError gateway_unavailable_error(std::string_view tool);

// The first of "repoPath", "repositoryPath", "root" holding a text; else a "path" text naming
// an existing directory.
std::optional<std::string> repo_path_from_arguments(const nlohmann::json& arguments);

}  // namespace ostrel::mcp_sidecar::tools
