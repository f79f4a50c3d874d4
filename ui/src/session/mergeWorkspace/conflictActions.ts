// The merge workspace's actions on the conflict: resolve a file, abort, and continue. A failure
// opens the operation's recovery.
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { logFailure } from '../../shared/notices/failures';
import { openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import { errorText } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { hasConflictMarkers, operationWord, writeStoredWorkspace } from './conflictModel';
import type { MergeWorkspaceLinks, MergeWorkspaceState } from './mergeWorkspaceTypes';
import { afterResolve, conflictAction } from './workspaceDecisions';

export function createConflictActions(
  get: StoreApi<MergeWorkspaceState>['getState'],
  set: StoreApi<MergeWorkspaceState>['setState'],
  links: () => MergeWorkspaceLinks | undefined,
): Pick<MergeWorkspaceState, 'resolveFile' | 'abortMerge' | 'commitMerge'> {
  function failed(error: unknown, path?: string): Error {
    const state = get();
    set({ actionInFlight: null, error: errorText(error) });
    const word = operationWord(state.operation);
    const guarded = guardBridgeFailure(error, `${word} conflict operation`);
    if (guarded) return guarded;
    return openConflictRecovery({
      action: conflictAction(state.operation),
      error,
      currentRef: state.currentRef,
      targetRef: path ?? state.incomingRef,
      repoId: state.repoId,
      targetPath: path,
      abortLabel: state.operation === 'rebase' ? 'Abort rebase' : 'Abort operation',
    });
  }

  return {
    async resolveFile(path, side, content) {
      const repoId = get().repoId;
      if (!repoId) return;
      if (side === 'manual') {
        if (!content || !content.trim()) throw new Error('Resolved content is required for manual conflict resolution.');
        if (hasConflictMarkers(content)) {
          throw new Error('Manual resolution still contains Git conflict markers. Remove <<<<<<<, ======= and >>>>>>> before continuing.');
        }
      }
      set({ actionInFlight: 'resolve' });
      try {
        await sendCommand('rpc_git_resolve_conflict_file', { repoId, path, side, mergedContent: side === 'manual' ? content : undefined });
      } catch (error) {
        throw failed(error, path);
      }
      const { conflicts, selected } = afterResolve(get().conflicts, get().selectedFileIndex, path, side, content);
      set({ conflicts, selectedFileIndex: selected, actionInFlight: null });
      writeStoredWorkspace(repoId, { viewMode: get().viewMode, selectedConflictPath: conflicts[selected]?.path });
      await get().syncFromStatus(repoId, [], true);
    },

    async abortMerge() {
      const repoId = get().repoId;
      if (!repoId) return;
      set({ actionInFlight: 'abort' });
      try {
        await sendCommand('rpc_git_abort_conflict_operation', { repoId });
      } catch (error) {
        throw failed(error);
      }
      get().reset();
    },

    async commitMerge() {
      const { repoId, conflicts, operation } = get();
      if (!repoId) return;
      if (conflicts.some((entry) => entry.resolution === null)) {
        throw new Error(`Resolve all files before continuing the ${operationWord(operation)}.`);
      }
      set({ actionInFlight: 'continue' });
      try {
        await sendCommand('rpc_git_continue_conflict_operation', { repoId });
      } catch (error) {
        throw failed(error);
      }
      if (repoId) await links()?.reloadRestorePoint(repoId)?.catch(logFailure('Reloading the restore point failed'));
      get().reset();
    },
  };
}
