// The conflict workspace of the shown repository, kept in step with status messages and the
// application's conflict state, and the resolve, abort and continue actions.
import { create } from 'zustand';
import { conflictWorkspaceRegistry } from '../../shared/recovery/conflictWorkspace';
import { createConflictActions } from './conflictActions';
import { writeStoredWorkspace, type ConflictEntry, type ConflictOperation, type StatusConflict, type ViewMode } from './conflictModel';
import { createConflictSync } from './conflictSync';
import { clamp } from './workspaceDecisions';
import { idleFields } from './workspaceFields';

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

export const useMergeWorkspace = create<MergeWorkspaceState>()((set, get) => {
  const sync = createConflictSync(get, set, () => links);
  return {
    ...idleFields,
    viewMode: 'dashboard',
    syncFromStatus: sync.syncFromStatus,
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

    ...createConflictActions(get, set, () => links),

    reset() {
      sync.forget();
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
