// In-memory log of the commands that change a repository or its settings (newest first, at most
// 100). Reads, subscriptions, AI, credential and application-setting commands are not logged.
import { create } from 'zustand';
import { summarizeArgs, summarizeError } from './summaries';

export type CommandResult = 'running' | 'success' | 'error';

export interface CommandLogEntry {
  id: string;
  command: string;
  startedAt: number;
  result: CommandResult;
  argsSummary: string;
  durationMs?: number;
  errorSummary?: string;
}

export const COMMAND_LOG_LIMIT = 100;

export const LOGGED_COMMANDS: ReadonlySet<string> = new Set([
  // staging
  'rpc_stage',
  'rpc_stage_change',
  'rpc_stage_hunk',
  'rpc_unstage',
  'rpc_unstage_change',
  'rpc_unstage_hunk',
  'rpc_discard_change',
  'rpc_discard_hunk',
  'rpc_apply_patch',
  // repositories
  'rpc_clone_repo',
  'rpc_repo_init',
  'rpc_repo_set_config',
  'rpc_repo_hygiene_save',
  'rpc_repo_delete_paths',
  // git operations
  'rpc_git_abort_conflict_operation',
  'rpc_git_cherry_pick',
  'rpc_git_commit',
  'rpc_git_continue_conflict_operation',
  'rpc_git_fetch',
  'rpc_git_merge',
  'rpc_git_pull',
  'rpc_git_push',
  'rpc_git_rebase',
  'rpc_git_reset',
  'rpc_git_resolve_conflict_file',
  'rpc_git_restore_paths',
  'rpc_git_revert',
  'rpc_run_proposed_action',
  // references and remotes
  'rpc_repo_add_remote',
  'rpc_repo_checkout',
  'rpc_repo_create_branch',
  'rpc_repo_create_tag',
  'rpc_repo_delete_branch',
  'rpc_repo_delete_tag',
  'rpc_repo_prune_remote',
  'rpc_repo_remove_remote',
  'rpc_repo_rename_branch',
  'rpc_repo_rename_remote',
  'rpc_repo_set_branch_upstream',
  'rpc_repo_set_remote_url',
  // stashes
  'rpc_repo_stash_apply',
  'rpc_repo_stash_branch',
  'rpc_repo_stash_create',
  'rpc_repo_stash_drop',
  'rpc_repo_stash_pop',
  // rewrites and their restore points
  'rpc_start_interactive_rebase',
  'rpc_undo_latest_rebase',
  'rpc_redo_latest_rebase',
  // sparse and partial clone
  'rpc_sparse_profiles_delete',
  'rpc_sparse_profiles_save',
  'rpc_sparse_set_profile',
  'rpc_partial_configure',
  'rpc_partial_save_config',
  // submodules and worktrees
  'rpc_submodule_add',
  'rpc_submodule_deinit',
  'rpc_submodule_remove',
  'rpc_submodule_update',
  'rpc_worktree_create',
  'rpc_worktree_delete',
  // hooks, policy, maintenance and pull requests
  'rpc_hooks_set_enabled',
  'rpc_hooks_install_sample',
  'rpc_hooks_manage_pre_commit',
  'rpc_policy_set',
  'rpc_maintenance_run',
  'rpc_pr_merge',
]);

function newEntryId(): string {
  const uuid = globalThis.crypto?.randomUUID;
  if (typeof uuid === 'function') return uuid.call(globalThis.crypto);
  return `command-log-${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

interface CommandLogState {
  entries: CommandLogEntry[];
  recordStart(command: string, args?: Record<string, unknown>): string | undefined;
  recordFinish(id: string | undefined, result: 'success' | 'error', error?: unknown): void;
  clear(): void;
}

export const useCommandLogStore = create<CommandLogState>()((set) => ({
  entries: [],
  recordStart(command, args) {
    if (!LOGGED_COMMANDS.has(command)) return undefined;
    const entry: CommandLogEntry = {
      id: newEntryId(),
      command,
      startedAt: Date.now(),
      result: 'running',
      argsSummary: summarizeArgs(args),
    };
    set((state) => ({ entries: [entry, ...state.entries].slice(0, COMMAND_LOG_LIMIT) }));
    return entry.id;
  },
  recordFinish(id, result, error) {
    if (!id) return;
    const finishedAt = Date.now();
    set((state) => {
      if (!state.entries.some((entry) => entry.id === id)) return state;
      return {
        entries: state.entries.map((entry) =>
          entry.id !== id
            ? entry
            : {
                ...entry,
                result,
                durationMs: Math.max(0, finishedAt - entry.startedAt),
                ...(result === 'error' ? { errorSummary: summarizeError(error) } : {}),
              },
        ),
      };
    });
  },
  clear() {
    set({ entries: [] });
  },
}));
