// The builders of the tools' input schemas: each gives a fresh JSON Schema object.
#pragma once

#include <nlohmann/json.hpp>

namespace ostrel::mcp_sidecar::tools {

// Each builder takes no arguments and returns json by value, which is the signature that
// Tool::input_schema in tool_table.cpp points to.
nlohmann::json safety_timeline_input();
nlohmann::json safety_event_details_input();
nlohmann::json fleet_radar_input();
nlohmann::json repo_brief_input();
nlohmann::json repo_scope_input();
nlohmann::json diff_input();
// Used by four tools that need nothing beyond the repository.
nlohmann::json repository_only_input();
nlohmann::json repo_branch_stack_input();
nlohmann::json repo_conflict_preflight_input();
nlohmann::json repo_reflog_input();
nlohmann::json repo_history_input();
nlohmann::json commit_details_input();
nlohmann::json submodule_status_input();
nlohmann::json quarn_latest_restore_point_input();
nlohmann::json quarn_restore_points_input();
nlohmann::json quarn_restore_point_details_input();
// From here on come the proposals, kinds 21 to 26 in the same order as their rows; each requires a
// reason besides repoPath.
nlohmann::json operation_preview_merge_input();
nlohmann::json operation_preview_rebase_input();
nlohmann::json operation_preview_discard_input();
nlohmann::json operation_preview_reset_input();
nlohmann::json operation_preview_patch_input();
nlohmann::json operation_preview_plan_input();

}  // namespace ostrel::mcp_sidecar::tools
