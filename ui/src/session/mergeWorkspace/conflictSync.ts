// Keeping the merge workspace in step with the application's conflict state: one read at a time,
// the latest request after it, and nothing shown that was asked for before a reset.
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { errorText } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { conflictSignature, mergeEntries, readOperation, readStoredWorkspace, writeStoredWorkspace, type StatusConflict } from './conflictModel';
import type { MergeWorkspaceLinks, MergeWorkspaceState } from './mergeWorkspaceTypes';
import { idleFields } from './workspaceFields';
import { listedConflicts, shownSelection } from './workspaceDecisions';

interface SyncRequest {
  repoId: string;
  changedFiles: StatusConflict[];
  force: boolean;
}

interface ConflictStateReply {
  active?: unknown;
  operation?: unknown;
  current_ref?: unknown;
  incoming_ref?: unknown;
  conflicts?: unknown;
}

export function createConflictSync(
  get: StoreApi<MergeWorkspaceState>['getState'],
  set: StoreApi<MergeWorkspaceState>['setState'],
  links: () => MergeWorkspaceLinks | undefined,
) {
  let running: Promise<void> | undefined;
  let pending: SyncRequest | undefined;
  let signature: string | undefined;
  // Counts resets: a conflict state asked for before the operation was continued or aborted is
  // not shown after it.
  let generation = 0;

  function deactivate(repoId: string) {
    const state = get();
    if (state.repoId !== null && state.repoId !== repoId) return;
    if (!state.isMergeActive && state.repoId === null && state.error === null && state.actionInFlight === null) return;
    writeStoredWorkspace(repoId, { viewMode: state.viewMode });
    set({ ...idleFields });
  }

  async function syncOnce({ repoId, changedFiles, force }: SyncRequest): Promise<void> {
    const conflicted = changedFiles.filter((entry) => entry.conflicted);
    if (!force && conflicted.length === 0 && !(get().isMergeActive && get().repoId === repoId)) {
      deactivate(repoId);
      signature = undefined;
      return;
    }
    const next = conflictSignature(repoId, changedFiles);
    if (!force && next === signature) return;
    const asked = generation;
    const reply = (await (sendCommand('rpc_git_get_conflict_state', { repoId }) as Promise<ConflictStateReply | null>)) ?? {};
    if (asked !== generation) return;
    if (reply.active !== true) {
      deactivate(repoId);
      signature = undefined;
      return;
    }
    const listed = listedConflicts(reply.conflicts, conflicted, () => links()?.statusConflicts(repoId) ?? []);
    const state = get();
    const same = state.repoId === repoId;
    const previous = same ? state.conflicts : [];
    const conflicts = listed.length > 0 ? mergeEntries(previous, listed) : previous;
    const { selectedFileIndex, viewMode } = shownSelection(same ? state : undefined, conflicts, readStoredWorkspace(repoId));
    set({
      isMergeActive: true,
      repoId,
      operation: readOperation(reply.operation),
      currentRef: typeof reply.current_ref === 'string' ? reply.current_ref : null,
      incomingRef: typeof reply.incoming_ref === 'string' ? reply.incoming_ref : null,
      conflicts,
      selectedFileIndex,
      viewMode,
      error: null,
    });
    writeStoredWorkspace(repoId, { viewMode, selectedConflictPath: conflicts[selectedFileIndex]?.path });
    signature = next;
  }

  function syncFromStatus(repoId: string, changedFiles: StatusConflict[], force = false): Promise<void> {
    const request = { repoId, changedFiles, force };
    if (running) {
      pending = { ...request, force: force || (pending?.force ?? false) };
      return running;
    }
    pending = request;
    running = (async () => {
      while (pending) {
        const next = pending;
        pending = undefined;
        try {
          await syncOnce(next);
        } catch (error) {
          guardBridgeFailure(error, 'Load conflict state');
          set({ error: errorText(error) });
        }
      }
    })().finally(() => {
      running = undefined;
    });
    return running;
  }

  /** Forgets what was asked and shown, so an answer to an earlier request is dropped. */
  function forget(): void {
    generation += 1;
    signature = undefined;
    pending = undefined;
  }

  return { syncFromStatus, forget };
}
