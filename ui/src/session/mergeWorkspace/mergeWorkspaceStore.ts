// The conflict workspace of the shown repository, kept in step with status messages and the
// application's conflict state, and the resolve, abort and continue actions.
import { create } from 'zustand';
import { conflictWorkspaceRegistry } from '../../shared/recovery/conflictWorkspace';
import { createConflictActions } from './conflictActions';
import { writeStoredWorkspace } from './conflictModel';
import { createConflictSync } from './conflictSync';
import { clamp } from './workspaceDecisions';
import { idleFields } from './workspaceFields';
import type { MergeWorkspaceLinks, MergeWorkspaceState } from './mergeWorkspaceTypes';

export { hasConflictMarkers } from './conflictModel';

let links: MergeWorkspaceLinks | undefined;
export function registerMergeWorkspaceLinks(next: MergeWorkspaceLinks): () => void {
  links = next;
  return () => {
    if (links === next) links = undefined;
  };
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
