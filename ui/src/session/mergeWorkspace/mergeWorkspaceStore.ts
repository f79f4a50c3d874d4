// The conflict workspace of the shown repository, kept in step with status messages and the
// application's conflict state, and the resolve, abort and continue actions.
import { create } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { conflictWorkspaceRegistry, openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import { errorText } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import {
  conflictSignature,
  hasConflictMarkers,
  mergeEntries,
  operationWord,
  readOperation,
  readRevision,
  readStoredWorkspace,
  writeStoredWorkspace,
  type ConflictEntry,
  type ConflictOperation,
  type Revision,
  type StatusConflict,
  type ViewMode,
} from './conflictModel';
import { logFailure } from '../../shared/notices/failures';

export { hasConflictMarkers } from './conflictModel';

/** What the status and repository stores provide; registered by them. */
export interface MergeWorkspaceLinks {
  statusConflicts(repoId: string): StatusConflict[];
  reloadRestorePoint(repoId: string): Promise<unknown>;
}

let links: MergeWorkspaceLinks | undefined;
export function registerMergeWorkspaceLinks(next: MergeWorkspaceLinks): () => void {
  links = next;
  return () => {
    if (links === next) links = undefined;
  };
}

export interface MergeWorkspaceState {
  isMergeActive: boolean;
  repoId: string | null;
  operation: ConflictOperation;
  currentRef: string | null;
  incomingRef: string | null;
  conflicts: ConflictEntry[];
  selectedFileIndex: number;
  viewMode: ViewMode;
  actionInFlight: 'resolve' | 'abort' | 'continue' | null;
  error: string | null;
  syncFromStatus(repoId: string, changedFiles: StatusConflict[], force?: boolean): Promise<void>;
  focusConflict(path?: string, viewMode?: ViewMode): void;
  selectFile(index: number): void;
  openLens(): void;
  closeLens(): void;
  resolveFile(path: string, side: 'ours' | 'theirs' | 'manual', content?: string): Promise<void>;
  abortMerge(): Promise<void>;
  commitMerge(): Promise<void>;
  reset(): void;
}

const idleFields = {
  isMergeActive: false,
  repoId: null,
  operation: 'none' as ConflictOperation,
  currentRef: null,
  incomingRef: null,
  conflicts: [] as ConflictEntry[],
  selectedFileIndex: 0,
  actionInFlight: null,
  error: null,
};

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

export const useMergeWorkspace = create<MergeWorkspaceState>()((set, get) => {
  let running: Promise<void> | undefined;
  let pending: SyncRequest | undefined;
  let signature: string | undefined;
  // Counts resets: a conflict state asked for before the operation was continued or aborted is
  // not shown after it.
  let generation = 0;

  const clamp = (index: number, length: number) => Math.max(0, Math.min(index, Math.max(0, length - 1)));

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
    let listed: Array<{ path: string; base?: Revision; ours?: Revision; theirs?: Revision }> = (Array.isArray(reply.conflicts) ? reply.conflicts : [])
      .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null && typeof entry.path === 'string')
      .map((entry) => ({ path: entry.path as string, base: readRevision(entry.base), ours: readRevision(entry.ours), theirs: readRevision(entry.theirs) }));
    if (listed.length === 0) {
      listed = [...new Set(conflicted.map((entry) => entry.path))].filter((path) => !path.startsWith('__ostrel_conflict_')).map((path) => ({ path }));
    }
    if (listed.length === 0) {
      try {
        listed = (links?.statusConflicts(repoId) ?? []).filter((entry) => entry.conflicted).map((entry) => ({ path: entry.path }));
      } catch {
        listed = [];
      }
    }
    const state = get();
    const same = state.repoId === repoId;
    const previous = same ? state.conflicts : [];
    const conflicts = listed.length > 0 ? mergeEntries(previous, listed) : previous;
    const stored = readStoredWorkspace(repoId);
    const selectedPath = (same ? state.conflicts[state.selectedFileIndex]?.path : undefined) ?? stored.selectedConflictPath;
    const found = selectedPath ? conflicts.findIndex((entry) => entry.path === selectedPath) : -1;
    const selectedFileIndex = found >= 0 ? found : clamp(same ? state.selectedFileIndex : 0, conflicts.length);
    const viewMode: ViewMode = same ? state.viewMode : (stored.viewMode ?? 'dashboard');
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

  function failed(error: unknown, path?: string): Error {
    const state = get();
    set({ actionInFlight: null, error: errorText(error) });
    const word = operationWord(state.operation);
    const guarded = guardBridgeFailure(error, `${word} conflict operation`);
    if (guarded) return guarded;
    const action = state.operation === 'rebase' || state.operation === 'cherry-pick' || state.operation === 'revert' ? state.operation : 'merge';
    return openConflictRecovery({
      action,
      error,
      currentRef: state.currentRef,
      targetRef: path ?? state.incomingRef,
      repoId: state.repoId,
      targetPath: path,
      abortLabel: state.operation === 'rebase' ? 'Abort rebase' : 'Abort operation',
    });
  }

  return {
    ...idleFields,
    viewMode: 'dashboard',

    syncFromStatus(repoId, changedFiles, force = false) {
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
    },

    focusConflict(path, viewMode) {
      if (path) {
        const index = get().conflicts.findIndex((entry) => entry.path === path);
        set({ selectedFileIndex: index >= 0 ? index : 0 });
      }
      if (viewMode) set({ viewMode });
    },

    selectFile(index) {
      set({ selectedFileIndex: clamp(index, get().conflicts.length) });
    },

    openLens() {
      set({ viewMode: 'lens' });
    },

    closeLens() {
      set({ viewMode: 'dashboard' });
    },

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
      const conflicts = get().conflicts.map((entry) => {
        if (entry.path !== path) return entry;
        const { written: _previous, ...rest } = entry;
        return side === 'manual' ? { ...rest, resolution: side, written: content } : { ...rest, resolution: side };
      });
      const at = conflicts.findIndex((entry) => entry.path === path);
      let selected = at >= 0 ? at : get().selectedFileIndex;
      for (let step = 1; step <= conflicts.length; step += 1) {
        const index = (at + step) % conflicts.length;
        if (conflicts[index].resolution === null) {
          selected = index;
          break;
        }
      }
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
      if (repoId) await links?.reloadRestorePoint(repoId)?.catch(logFailure('Reloading the restore point failed'));
      get().reset();
    },

    reset() {
      generation += 1;
      signature = undefined;
      pending = undefined;
      const repoId = get().repoId;
      if (repoId) writeStoredWorkspace(repoId, { viewMode: get().viewMode });
      set({ ...idleFields, viewMode: 'dashboard' });
    },
  };
});

// Recovery dialogs reach the workspace through the foundation's registration point.
conflictWorkspaceRegistry.register({
  syncConflicts: (repoId, conflicts) => void useMergeWorkspace.getState().syncFromStatus(repoId, conflicts, true),
  focus: (path, viewMode) =>
    useMergeWorkspace.getState().focusConflict(path, viewMode === 'lens' ? 'lens' : viewMode === 'dashboard' ? 'dashboard' : undefined),
  reset: () => useMergeWorkspace.getState().reset(),
});
