// The overview tools of one repository: the brief an agent calls first, the same narrowed to one
// subtree, and where the current branch stands against its upstream, a base and related branches.
// Each reads with git only and changes nothing.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <variant>

#include "protocol/records.h"

namespace ostrel::mcp_sidecar::localgit {

using OverviewOutcome = std::variant<nlohmann::json, protocol::JsonRpcError>;

OverviewOutcome repo_brief_payload(const std::filesystem::path& repo, const nlohmann::json& args);
OverviewOutcome repo_scope_payload(const std::filesystem::path& repo, const nlohmann::json& args);
OverviewOutcome repo_branch_stack_payload(const std::filesystem::path& repo, const nlohmann::json& args);

// Whether a commit subject follows the conventional form "type(scope)!: text".
bool is_conventional_subject(std::string_view subject);

}  // namespace ostrel::mcp_sidecar::localgit
