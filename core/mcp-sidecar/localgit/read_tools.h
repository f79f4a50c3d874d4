// The read tools that look at one local repository: the repository check, the dispatch by tool
// and the envelopes of their payloads and failures. Every git command goes through the one
// runner, and nothing that a repository configured (filters, external diff, textconv, signature
// programs, fsmonitor) runs.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

#include "protocol/records.h"
#include "tools/catalogue.h"

namespace ostrel::mcp_sidecar::localgit {

using ToolOutcome = std::variant<nlohmann::json, protocol::JsonRpcError>;

// The tool result: the success envelope {data, readOnly, repoPath, source, tool} or the error
// envelope {error, readOnly, source, tool} with isError.
nlohmann::json render_local_tool_result(tools::ToolKind kind, const nlohmann::json& arguments,
                                        const std::string& repo_path);

ToolOutcome local_tool_payload(tools::ToolKind kind, const nlohmann::json& arguments, const std::string& repo_path);

// At most one entry: the repository's latest restore point and whether the app could undo or
// redo it now. Never fails.
nlohmann::json read_restore_points(const std::string& repo_path, const nlohmann::json& arguments);

// {commit, description, path, state} of one "submodule status" line.
nlohmann::json parse_submodule_line(std::string_view line);

}  // namespace ostrel::mcp_sidecar::localgit
