#include "commands/dispatcher.h"

#include <algorithm>
#include <utility>

namespace ostrel::desktop::commands {

const std::array<std::string_view, 164> kCommandNames = {
    "rpc_repo_open",
    "rpc_repo_init",
    "rpc_clone_repo",
    "rpc_repo_get_status",
    "rpc_repo_get_status_summary",
    "rpc_get_repo_epoch",
    "rpc_get_history_fingerprint",
    "subscribe_status",
    "subscribe_history",
    "rpc_history_fetch_page",
    "rpc_commit_details",
    "rpc_repo_list_reflog",
    "rpc_get_tree_list",
    "rpc_get_commit_distribution",
    "rpc_repo_get_radar",
    "rpc_get_ahead_behind",
    "rpc_repo_hygiene_get",
    "rpc_repo_hygiene_save",
    "rpc_repo_get_config",
    "rpc_repo_set_config",
    "rpc_search_global",
    "rpc_indexer_get_snapshot",
    "rpc_open_path",
    "rpc_open_terminal",
    "rpc_stage",
    "rpc_unstage",
    "rpc_stage_hunk",
    "rpc_unstage_hunk",
    "rpc_discard_hunk",
    "rpc_stage_change",
    "rpc_unstage_change",
    "rpc_discard_change",
    "rpc_get_staged_diff",
    "rpc_git_commit",
    "rpc_git_restore_paths",
    "rpc_repo_delete_paths",
    "rpc_diff_get",
    "rpc_diff_semantic_get",
    "rpc_apply_patch",
    "rpc_repo_list_branches",
    "rpc_repo_list_branch_details",
    "rpc_repo_create_branch",
    "rpc_repo_rename_branch",
    "rpc_repo_delete_branch",
    "rpc_repo_set_branch_upstream",
    "rpc_repo_checkout",
    "rpc_repo_list_tags",
    "rpc_repo_create_tag",
    "rpc_repo_delete_tag",
    "rpc_git_fetch",
    "rpc_git_pull",
    "rpc_git_push",
    "rpc_repo_add_remote",
    "rpc_repo_remove_remote",
    "rpc_repo_rename_remote",
    "rpc_repo_set_remote_url",
    "rpc_repo_prune_remote",
    "rpc_repo_remote_account_binding_set",
    "rpc_repo_remote_account_bindings_list",
    "rpc_repo_remote_account_test",
    "rpc_repo_remote_transport_test",
    "rpc_git_merge",
    "rpc_git_rebase",
    "rpc_git_cherry_pick",
    "rpc_git_revert",
    "rpc_git_reset",
    "rpc_git_conflict_preflight",
    "rpc_git_get_conflict_state",
    "rpc_git_resolve_conflict_file",
    "rpc_git_continue_conflict_operation",
    "rpc_git_abort_conflict_operation",
    "rpc_preview_interactive_rebase",
    "rpc_start_interactive_rebase",
    "rpc_get_latest_rebase_checkpoint",
    "rpc_undo_latest_rebase",
    "rpc_redo_latest_rebase",
    "subscribe_proposed_actions",
    "rpc_run_proposed_action",
    "rpc_repo_list_stashes",
    "rpc_repo_stash_create",
    "rpc_repo_stash_apply",
    "rpc_repo_stash_pop",
    "rpc_repo_stash_drop",
    "rpc_repo_stash_branch",
    "rpc_worktree_list",
    "rpc_worktree_create",
    "rpc_worktree_delete",
    "rpc_list_submodules",
    "rpc_submodule_update",
    "rpc_submodule_deinit",
    "rpc_submodule_remove",
    "rpc_hooks_list",
    "rpc_hooks_run",
    "rpc_hooks_diff",
    "rpc_hooks_set_enabled",
    "rpc_hooks_install_sample",
    "rpc_hooks_manage_pre_commit",
    "rpc_hooks_list_audit",
    "rpc_hooks_clear_audit",
    "rpc_hooks_export_audit",
    "rpc_policy_get",
    "rpc_policy_set",
    "rpc_policy_list_all",
    "rpc_policy_validate_commit",
    "rpc_policy_get_enforcement",
    "rpc_maintenance_run",
    "rpc_maintenance_get_status",
    "rpc_sparse_get_profile",
    "rpc_sparse_set_profile",
    "rpc_sparse_list_profiles",
    "rpc_sparse_profiles_load",
    "rpc_sparse_profiles_save",
    "rpc_sparse_profiles_delete",
    "rpc_partial_get_config",
    "rpc_partial_save_config",
    "rpc_partial_configure",
    "rpc_system_get_health",
    "rpc_system_set_telemetry",
    "rpc_system_export_diagnostics",
    "rpc_credentials_save",
    "rpc_credentials_delete",
    "rpc_credentials_list",
    "rpc_credentials_reveal",
    "rpc_credentials_storage_status",
    "rpc_forge_accounts_test",
    "rpc_forge_accounts_set_default",
    "rpc_forge_accounts_list_preferences",
    "rpc_system_refresh_forge_adapters",
    "rpc_pr_list",
    "rpc_pr_view",
    "rpc_pr_merge",
    "rpc_pr_review",
    "rpc_pr_comment",
    "rpc_ci_get_status",
    "rpc_ci_rerun",
    "rpc_get_avatar",
    "rpc_security_list_keys",
    "rpc_security_add_key",
    "rpc_security_remove_key",
    "rpc_security_get_trust",
    "rpc_security_set_trust",
    "rpc_security_get_agents",
    "rpc_ai_get_config",
    "rpc_ai_set_config",
    "rpc_ai_test_connection",
    "rpc_ai_list_models",
    "rpc_ai_get_auth_status",
    "rpc_ai_start_browser_auth",
    "rpc_ai_logout_auth",
    "rpc_ai_explain_code",
    "rpc_ai_generate_commit_message",
    "rpc_ai_generate_resolution",
    "mcp_detect_hosts",
    "mcp_connect_host",
    "mcp_pending_agent_proposals",
    "mcp_approve_agent_proposal",
    "mcp_reject_agent_proposal",
    "mcp_complete_agent_proposal",
    "rpc_agent_mcp_get_runtime",
    "rpc_agent_mcp_start",
    "rpc_agent_mcp_stop",
    "rpc_agent_mcp_restart",
    "rpc_agent_mcp_set_policy",
    "rpc_submodule_add"};

bool is_command_name(std::string_view name) {
  // Names are 9 to 37 bytes long: anything else needs no comparison.
  if (name.size() < 9 || name.size() > 37) return false;
  return std::find(kCommandNames.begin(), kCommandNames.end(), name) != kCommandNames.end();
}

std::string not_found_text(std::string_view name) {
  std::string out = "Command ";
  out += name;
  out += " not found";
  return out;
}

bool Dispatcher::add(std::string_view name, Handler handler) {
  if (!is_command_name(name)) return false;
  handlers_.insert_or_assign(std::string(name), std::move(handler));
  return true;
}

bool Dispatcher::dispatch(CommandRequest& request) {
  if (request.name.size() < 9 || request.name.size() > 37) return false;
  auto it = handlers_.find(std::string_view(request.name));
  if (it == handlers_.end()) return false;
  app_.tasks->spawn([&app = app_, handler = it->second, req = std::move(request)](std::stop_token) mutable {
    handler(app, std::move(req));
  });
  return true;
}

}  // namespace ostrel::desktop::commands
