// Opening the conflict workspace. The merge workspace store registers itself here when it
// exists, so recovery code reaches it without importing it.
import { useLayoutStore } from '../layout/layoutStore';
import { sendCommand } from '../../bridge/commands';
import { buildActionRecovery } from './buildRecovery';
import { markActionHandled, type HandledError } from './handled';
import { useRecoveryDialog } from './recoveryStore';
import type { FailureInput, RecoveryAction } from './types';

export const CONFLICT_PLACEHOLDER_PATH = '__ostrel_conflict_workspace__';

export type ConflictViewMode = 'dashboard' | 'lens' | string;

export interface ConflictWorkspace {
  syncConflicts(repoId: string, conflicts: Array<{ path: string; conflicted: true }>): void;
  focus(path: string | undefined, viewMode: ConflictViewMode): void;
  reset(): void;
}

export interface ConflictWorkspaceRegistry {
  register(workspace: ConflictWorkspace): () => void;
  current(): ConflictWorkspace | undefined;
}

export function createConflictWorkspaceRegistry(): ConflictWorkspaceRegistry {
  let registered: ConflictWorkspace | undefined;
  return {
    register(workspace) {
      registered = workspace;
      return () => {
        if (registered === workspace) registered = undefined;
      };
    },
    current: () => registered,
  };
}

/** The page's registration point for the merge workspace store. */
export const conflictWorkspaceRegistry = createConflictWorkspaceRegistry();

export interface OpenConflictWorkspaceInput {
  repoId?: string | null;
  targetPath?: string | null;
  viewMode?: ConflictViewMode;
}

export function openConflictWorkspace(
  { repoId, targetPath, viewMode = 'dashboard' }: OpenConflictWorkspaceInput,
  registry: ConflictWorkspaceRegistry = conflictWorkspaceRegistry,
): void {
  useLayoutStore.getState().actions.setActiveMode('ops');
  const workspace = registry.current();
  if (!workspace) return;
  if (repoId) workspace.syncConflicts(repoId, [{ path: targetPath || CONFLICT_PLACEHOLDER_PATH, conflicted: true }]);
  workspace.focus(targetPath ?? undefined, viewMode);
}

export interface ConflictRecoveryInput extends FailureInput {
  repoId?: string | null;
  targetPath?: string | null;
  abortLabel?: string;
  onAbortSuccess?: () => unknown;
}

export function openConflictRecovery(input: ConflictRecoveryInput, registry: ConflictWorkspaceRegistry = conflictWorkspaceRegistry): HandledError {
  const spec = buildActionRecovery(input);
  const { repoId, targetPath } = input;
  const actions: RecoveryAction[] = [
    {
      id: 'show-conflicts',
      label: 'Open conflict panel',
      tone: 'primary',
      run: async () => openConflictWorkspace({ repoId, targetPath, viewMode: 'dashboard' }, registry),
    },
    {
      id: 'open-tressel',
      label: 'Open Tressel lens',
      tone: 'secondary',
      run: async () => openConflictWorkspace({ repoId, targetPath, viewMode: 'lens' }, registry),
    },
  ];
  if (repoId) {
    const rebase = input.action === 'rebase';
    const label = input.abortLabel ?? (rebase ? 'Abort rebase' : 'Abort operation');
    actions.push({
      id: 'abort-operation',
      label,
      tone: 'danger',
      confirm: {
        title: rebase ? 'Abort rebase?' : 'Abort conflicted operation?',
        description: 'This will stop the in-progress Git operation and restore the repository from its conflicted intermediate state where possible.',
        confirmLabel: label,
        riskLevel: 'high',
      },
      run: async () => {
        await sendCommand('rpc_git_abort_conflict_operation', { repoId });
        registry.current()?.reset();
        await input.onAbortSuccess?.();
      },
    });
  }
  useRecoveryDialog.getState().open({ ...spec, actions });
  return markActionHandled(input.error);
}
