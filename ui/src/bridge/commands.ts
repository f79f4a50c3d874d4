// Every command the page sends to the application, by its name on the wire, with the arguments
// its handler reads and the answer it gives. Answers the page reads field by field and checks
// itself stay `unknown`; a handler that answers nothing answers null. An optional argument may
// be null, which the handlers read as left out.
import { callCommand } from './bridge';

/** A command that reads no arguments. */
export type NoArgs = Record<string, never>;

export interface Commands {
  mcp_approve_agent_proposal: { args: { previewId: string }; answer: null };
  mcp_complete_agent_proposal: { args: { previewId: string; result: unknown }; answer: null };
  mcp_connect_host: { args: { hostId: string }; answer: unknown };
  mcp_detect_hosts: { args: NoArgs; answer: unknown };
  mcp_pending_agent_proposals: { args: NoArgs; answer: unknown };
  mcp_reject_agent_proposal: { args: { previewId: string; reason?: string | null }; answer: null };
  rpc_agent_mcp_get_runtime: { args: NoArgs; answer: unknown };
  rpc_agent_mcp_restart: { args: NoArgs; answer: unknown };
  rpc_agent_mcp_set_policy: { args: { policy: unknown }; answer: unknown };
  rpc_agent_mcp_start: { args: NoArgs; answer: unknown };
  rpc_agent_mcp_stop: { args: NoArgs; answer: unknown };
  rpc_ai_explain_code: { args: { code: string; context?: string | null; provider?: string | null }; answer: { explanation?: string } | null };
  rpc_ai_generate_commit_message: {
    args: { diffSummary: string; promptTemplate?: string | null; provider?: string | null };
    answer: { message?: string } | null;
  };
  rpc_ai_generate_resolution: {
    args: { baseCode: string; oursCode: string; theirsCode: string; context?: string | null; provider?: string | null };
    answer: unknown;
  };
  rpc_ai_get_auth_status: { args: { provider: string }; answer: unknown };
  rpc_ai_get_config: { args: NoArgs; answer: { default_provider?: unknown; configured_providers?: unknown } | null };
  rpc_ai_list_models: {
    args: { provider: string; apiKey?: string | null; endpoint?: string | null; authMode?: string | null };
    answer: Record<string, unknown> | null;
  };
  rpc_ai_logout_auth: { args: { provider: string }; answer: unknown };
  rpc_ai_set_config: {
    args: {
      provider: string;
      model: string;
      temperature: number;
      endpoint: string;
      isDefault?: boolean | null;
      updateApiKey?: boolean | null;
      apiKey?: string | null;
      authMode?: string | null;
      promptTemplate?: string | null;
    };
    answer: { success?: boolean } | null;
  };
  rpc_ai_start_browser_auth: { args: { provider: string; authMode?: string | null }; answer: unknown };
  rpc_ai_test_connection: {
    args: { provider: string; apiKey?: string | null; model?: string | null; endpoint?: string | null; authMode?: string | null };
    answer: { ok?: boolean; message?: string } | null;
  };
  rpc_apply_patch: {
    args: { repoPath: string; patchContent: string; applyToIndex: boolean };
    answer: { applied_files?: unknown; staged_to_index?: unknown } | null;
  };
  rpc_ci_get_status: { args: { repoId: string; sha?: string | null }; answer: unknown };
  rpc_ci_rerun: { args: { repoId: string; checkId: string }; answer: null };
  rpc_clone_repo: {
    args: {
      url: string;
      path: string;
      partialFilter?: string | null;
      sparseCheckout?: boolean | null;
      sparsePatterns?: string[] | null;
      sparseCone?: boolean | null;
      shallowDepth?: number | null;
      recurseSubmodules?: boolean | null;
    };
    answer: unknown;
  };
  rpc_commit_details: {
    args: { repoId: string; commitSha: string; baseCommitSha?: string | null; filesOffset?: number | null; filesLimit?: number | null };
    answer: unknown;
  };
  rpc_credentials_delete: { args: { id: string }; answer: unknown };
  rpc_credentials_list: { args: NoArgs; answer: unknown };
  rpc_credentials_reveal: { args: { id: string }; answer: { entry?: unknown; secret?: unknown } | null };
  rpc_credentials_save: { args: { input: unknown }; answer: unknown };
  rpc_credentials_storage_status: { args: NoArgs; answer: unknown };
  rpc_diff_get: {
    args: { patch?: boolean | null; fromPath?: string | null; repoId: string; path: string; oldSha?: string | null; newSha?: string | null };
    answer: unknown;
  };
  rpc_diff_semantic_get: { args: { language?: string | null; repoId: string; path: string; oldSha?: string | null; newSha?: string | null }; answer: unknown };
  rpc_discard_change: {
    args: { repoId: string; path: string; hunkIndex: number; oldStart?: number | null; newStart?: number | null; changeIndex: number };
    answer: unknown;
  };
  rpc_discard_hunk: { args: { repoId: string; path: string; hunkIndex: number; oldStart?: number | null; newStart?: number | null }; answer: unknown };
  rpc_forge_accounts_list_preferences: { args: NoArgs; answer: unknown };
  rpc_forge_accounts_set_default: { args: { providerId: string; host: string; credentialId?: string | null }; answer: unknown };
  rpc_forge_accounts_test: { args: { providerId: string; host: string; username?: string | null; secret: string }; answer: Record<string, unknown> | null };
  rpc_get_ahead_behind: { args: { repoId: string }; answer: unknown };
  rpc_get_avatar: { args: { url: string }; answer: unknown };
  rpc_get_commit_distribution: { args: { repoId: string }; answer: unknown };
  rpc_get_history_fingerprint: { args: { repoId: string }; answer: unknown };
  rpc_get_latest_rebase_checkpoint: { args: { repoId: string }; answer: unknown };
  rpc_get_repo_epoch: { args: { repoId: string }; answer: unknown };
  rpc_get_staged_diff: { args: { repoId: string }; answer: unknown };
  rpc_get_tree_list: { args: { repoId: string; commitSha: string; path: string }; answer: unknown };
  rpc_git_abort_conflict_operation: { args: { repoId: string }; answer: null };
  rpc_git_cherry_pick: { args: { repoId: string; commit: string; noCommit?: boolean | null; mainline?: number | null }; answer: unknown };
  rpc_git_commit: {
    args: { repoId: string; message: string; description?: string | null; amend?: boolean | null; sign?: boolean | null; signoff?: boolean | null };
    answer: unknown;
  };
  rpc_git_conflict_preflight: { args: { repoId: string; currentRef?: string | null; targetRef: string }; answer: null };
  rpc_git_continue_conflict_operation: { args: { repoId: string; message?: string | null }; answer: null };
  rpc_git_fetch: { args: { repoId: string; remote?: string | null }; answer: unknown };
  rpc_git_get_conflict_state: { args: { repoId: string }; answer: null };
  rpc_git_merge: {
    args: { repoId: string; source: string; enableHooks?: boolean | null; submoduleAutopilot?: boolean | null; fastForwardOnly?: boolean | null };
    answer: unknown;
  };
  rpc_git_pull: {
    args: {
      repoId: string;
      remote?: string | null;
      branch?: string | null;
      force?: boolean | null;
      rebase?: boolean | null;
      enableHooks?: boolean | null;
      submoduleAutopilot?: boolean | null;
    };
    answer: unknown;
  };
  rpc_git_push: {
    args: {
      repoId: string;
      remote?: string | null;
      branch?: string | null;
      force?: boolean | null;
      setUpstream?: boolean | null;
      pushTags?: boolean | null;
      tag?: string | null;
      deleteRemoteTag?: boolean | null;
    };
    answer: unknown;
  };
  rpc_git_rebase: { args: { repoId: string; upstream: string }; answer: unknown };
  rpc_git_reset: { args: { repoId: string; target: string; mode?: string | null }; answer: unknown };
  rpc_git_resolve_conflict_file: { args: { repoId: string; path: string; side: string; mergedContent?: string | null }; answer: null };
  rpc_git_restore_paths: {
    args: { staged?: boolean | null; worktree?: boolean | null; source?: string | null; repoId: string; paths: string[] };
    answer: null;
  };
  rpc_git_revert: { args: { repoId: string; commit: string; noCommit?: boolean | null; mainline?: number | null }; answer: unknown };
  rpc_history_fetch_page: { args: { repoId: string; limit?: number | null; pageToken?: string | null; revision?: string | null }; answer: unknown };
  rpc_hooks_clear_audit: { args: { repoId: string }; answer: null };
  rpc_hooks_diff: { args: { repoId: string; hookName: string }; answer: unknown };
  rpc_hooks_export_audit: { args: { repoId: string }; answer: string };
  rpc_hooks_install_sample: { args: { repoId: string; sampleId: string }; answer: unknown };
  rpc_hooks_list: { args: { repoId: string }; answer: unknown };
  rpc_hooks_list_audit: { args: { repoId: string; limit?: number | null }; answer: unknown };
  rpc_hooks_manage_pre_commit: { args: { repoId: string; action: number }; answer: null };
  rpc_hooks_run: { args: { repoId: string; kind: number }; answer: unknown };
  rpc_hooks_set_enabled: { args: { repoId: string; kind: number; enabled: boolean; forceRefresh?: boolean | null }; answer: unknown };
  rpc_list_submodules: { args: { repoId: string }; answer: unknown };
  rpc_maintenance_get_status: { args: { repoId: string }; answer: unknown };
  rpc_maintenance_run: {
    args: { repoId: string; gc?: boolean | null; repack?: boolean | null; commitGraph?: boolean | null; bloomFilters?: boolean | null };
    answer: null;
  };
  rpc_open_path: { args: { path: string }; answer: null };
  rpc_open_terminal: { args: { path: string }; answer: null };
  rpc_partial_configure: { args: { repoId: string; remote?: string | null; filter: string; fetchNow?: boolean | null }; answer: null };
  rpc_partial_get_config: { args: { repoId: string }; answer: unknown };
  rpc_partial_save_config: { args: { repoId: string; config: unknown }; answer: null };
  rpc_policy_get: { args: { repoId: string }; answer: { policy?: unknown } | null };
  rpc_policy_get_enforcement: { args: { repoId: string }; answer: Record<string, unknown> | null };
  rpc_policy_set: { args: { repoId: string; policy: unknown }; answer: unknown };
  rpc_policy_validate_commit: { args: { repoId: string; input: unknown }; answer: unknown };
  rpc_pr_comment: { args: { repoId: string; prId: string; body: string; remote?: string | null; forgeHint?: number | null }; answer: null };
  rpc_pr_list: { args: { repoId: string; query?: string | null; stateFilter?: number | null; forge?: number | null }; answer: unknown };
  rpc_pr_merge: {
    args: {
      repoId: string;
      prId: string;
      deleteBranch?: boolean | null;
      allowUnsafe?: boolean | null;
      commitTitle?: string | null;
      commitBody?: string | null;
      remote?: string | null;
      method: number;
      forgeHint?: number | null;
    };
    answer: null;
  };
  rpc_pr_review: {
    args: { repoId: string; prId: string; body?: string | null; remote?: string | null; action?: number | null; forgeHint?: number | null };
    answer: null;
  };
  rpc_pr_view: { args: { repoId: string; prId: string; remote?: string | null; forgeHint?: number | null }; answer: unknown };
  rpc_preview_interactive_rebase: { args: { repoId: string; startCommit: string }; answer: unknown };
  rpc_redo_latest_rebase: { args: { repoId: string }; answer: unknown };
  rpc_repo_add_remote: { args: { repoId: string; name: string; url: string }; answer: null };
  rpc_repo_checkout: {
    args: { repoId: string; target: string; force: boolean; createBranch?: boolean | null; autoStash?: boolean | null; enableHooks?: boolean | null };
    answer: null;
  };
  rpc_repo_create_branch: { args: { repoId: string; name: string; startPoint?: string | null }; answer: null };
  rpc_repo_create_tag: { args: { repoId: string; name: string; target?: string | null; message?: string | null; signed?: boolean | null }; answer: null };
  rpc_repo_delete_branch: { args: { repoId: string; name: string; force?: boolean | null }; answer: null };
  rpc_repo_delete_paths: { args: { recursive?: boolean | null; repoId: string; paths: string[] }; answer: null };
  rpc_repo_delete_tag: { args: { repoId: string; name: string }; answer: null };
  rpc_repo_get_config: { args: { repoId?: string | null }; answer: unknown };
  rpc_repo_get_radar: { args: { repoIds: string[]; maxConcurrency?: number | null }; answer: unknown };
  rpc_repo_get_status: { args: { repoId: string }; answer: unknown };
  rpc_repo_get_status_summary: { args: { repoId: string }; answer: unknown };
  rpc_repo_hygiene_get: { args: { repoId: string }; answer: null };
  rpc_repo_hygiene_save: { args: { repoId: string; gitignoreContent: string; gitattributesContent: string }; answer: null };
  rpc_repo_init: { args: { path: string }; answer: unknown };
  rpc_repo_list_branch_details: { args: { repoId: string; scope?: number | null }; answer: unknown };
  rpc_repo_list_branch_page: {
    args: { repoId: string; scope?: number | null; query?: string | null; cursor?: string | null; limit?: number | null };
    answer: unknown;
  };
  rpc_repo_list_branches: { args: { repoId: string; scope?: number | null }; answer: unknown };
  rpc_repo_list_reflog: { args: { repoId: string; refName?: string | null; limit?: number | null }; answer: unknown };
  rpc_repo_list_stashes: { args: { repoId: string }; answer: unknown };
  rpc_repo_list_tags: { args: { repoId: string }; answer: unknown };
  rpc_repo_open: { args: { path: string }; answer: unknown };
  rpc_repo_prune_remote: { args: { repoId: string; name: string }; answer: null };
  rpc_repo_remote_account_binding_set: {
    args: { repoId: string; remoteName: string; providerId: string; host: string; credentialId?: string | null };
    answer: unknown;
  };
  rpc_repo_remote_account_bindings_list: { args: { repoId: string }; answer: unknown };
  rpc_repo_remote_account_test: { args: { repoId: string; remoteName: string }; answer: { message?: string } | null };
  rpc_repo_remote_transport_test: { args: { repoId: string; repoPath: string; remoteName: string }; answer: { message?: string } | null };
  rpc_repo_remove_remote: { args: { repoId: string; name: string }; answer: null };
  rpc_repo_rename_branch: { args: { repoId: string; name: string; newName: string }; answer: null };
  rpc_repo_rename_remote: { args: { repoId: string; name: string; newName: string }; answer: null };
  rpc_repo_set_branch_upstream: { args: { repoId: string; name: string; upstream?: string | null; unset?: boolean | null }; answer: null };
  rpc_repo_set_config: {
    args: {
      repoId?: string | null;
      userName: string;
      userEmail: string;
      commitSigningEnabled: boolean;
      tagSigningEnabled?: boolean | null;
      signingFormat?: string | null;
      signingKey?: string | null;
      resetToInherited?: boolean | null;
      scope: string;
    };
    answer: unknown;
  };
  rpc_repo_set_remote_url: { args: { repoId: string; name: string; url: string; pushUrl?: boolean | null; clearPushUrl?: boolean | null }; answer: null };
  rpc_repo_stash_apply: { args: { repoId: string; index: number }; answer: null };
  rpc_repo_stash_branch: { args: { repoId: string; index: number; name: string }; answer: null };
  rpc_repo_stash_create: { args: { repoId: string; message?: string | null; includeUntracked?: boolean | null }; answer: null };
  rpc_repo_stash_drop: { args: { repoId: string; index: number }; answer: null };
  rpc_repo_stash_pop: { args: { repoId: string; index: number }; answer: null };
  rpc_run_proposed_action: {
    args: {
      repoId: string;
      name: string;
      run: string;
      description?: string | null;
      category?: string | null;
      severity?: string | null;
      primaryLabel?: string | null;
      guideOnly?: boolean | null;
    };
    answer: unknown;
  };
  rpc_search_global: { args: { repoId: string; query: string }; answer: unknown };
  rpc_security_add_key: { args: { kind: string; id: string; label: string; path: string }; answer: null };
  rpc_security_get_agents: { args: NoArgs; answer: Record<string, unknown> | null };
  rpc_security_get_trust: { args: NoArgs; answer: unknown };
  rpc_security_list_keys: { args: NoArgs; answer: unknown };
  rpc_security_remove_key: { args: { kind: string; id: string }; answer: null };
  rpc_security_set_trust: { args: { config: unknown }; answer: null };
  rpc_sparse_get_profile: { args: { repoId: string }; answer: { patterns?: unknown; cone?: unknown } | null };
  rpc_sparse_profiles_delete: { args: { repoId: string; name: string }; answer: null };
  rpc_sparse_profiles_load: { args: { repoId: string }; answer: { profiles?: unknown } | null };
  rpc_sparse_profiles_save: { args: { repoId: string; name: string; include: string[]; exclude: string[]; cone: boolean }; answer: null };
  rpc_sparse_set_profile: { args: { repoId: string; patterns: string[]; cone?: boolean | null }; answer: null };
  rpc_stage: { args: { repoId: string; paths: string[] }; answer: null };
  rpc_stage_change: {
    args: { repoId: string; path: string; hunkIndex: number; oldStart?: number | null; newStart?: number | null; changeIndex: number };
    answer: unknown;
  };
  rpc_stage_hunk: { args: { repoId: string; path: string; hunkIndex: number; oldStart?: number | null; newStart?: number | null }; answer: unknown };
  rpc_start_interactive_rebase: { args: { repoId: string; startCommit: string }; answer: unknown };
  rpc_submodule_add: { args: { repoId: string; url: string; path: string; force?: boolean | null }; answer: unknown };
  rpc_submodule_deinit: { args: { repoId: string; path: string; force?: boolean | null }; answer: unknown };
  rpc_submodule_remove: { args: { repoId: string; path: string; force?: boolean | null }; answer: unknown };
  rpc_submodule_update: { args: { repoId: string; path: string; force?: boolean | null }; answer: unknown };
  rpc_system_export_diagnostics: { args: NoArgs; answer: unknown };
  rpc_system_get_health: { args: NoArgs; answer: { telemetry_enabled?: unknown } | null };
  rpc_system_set_telemetry: { args: { enabled: boolean }; answer: null };
  rpc_undo_latest_rebase: { args: { repoId: string }; answer: unknown };
  rpc_unstage: { args: { repoId: string; paths: string[] }; answer: null };
  rpc_unstage_change: {
    args: { repoId: string; path: string; hunkIndex: number; oldStart?: number | null; newStart?: number | null; changeIndex: number };
    answer: unknown;
  };
  rpc_unstage_hunk: { args: { repoId: string; path: string; hunkIndex: number; oldStart?: number | null; newStart?: number | null }; answer: unknown };
  rpc_worktree_create: {
    args: {
      repoId: string;
      path: string;
      branch?: string | null;
      createBranch?: boolean | null;
      detach?: boolean | null;
      force?: boolean | null;
      startPoint?: string | null;
    };
    answer: null;
  };
  rpc_worktree_delete: { args: { repoId: string; path: string; force?: boolean | null }; answer: null };
  rpc_worktree_list: { args: { repoId: string }; answer: unknown };
  'shell:close': { args: NoArgs; answer: null };
  'shell:minimize': { args: NoArgs; answer: null };
  'shell:open_url': { args: { url: string }; answer: null };
  'shell:pick_folder': { args: { title?: string | null }; answer: string | null };
  'shell:start_dragging': { args: NoArgs; answer: null };
  'shell:toggle_maximize': { args: NoArgs; answer: null };
  'shell:updater_check': { args: Record<string, unknown>; answer: unknown };
  'shell:updater_download_and_install': { args: Record<string, unknown>; answer: unknown };
  subscribe_history: { args: { repoId: string; limit?: number | null; pageToken?: string | null; revision?: string | null }; answer: null };
  subscribe_proposed_actions: { args: { repoId: string }; answer: null };
  subscribe_status: { args: { repoId: string }; answer: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<N extends CommandName> = Commands[N]['args'];
export type CommandAnswer<N extends CommandName> = Commands[N]['answer'];

// The arguments may be left out when the command needs none of them.
type ArgsParameter<N extends CommandName> = Record<never, never> extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];

/** Sends one command through the bridge (and the command log); failures reject as callCommand's do. */
export function sendCommand<N extends CommandName>(name: N, ...args: ArgsParameter<N>): Promise<CommandAnswer<N>> {
  return callCommand<CommandAnswer<N>>(name, args[0]);
}
