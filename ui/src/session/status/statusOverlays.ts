// Optimistic edits of the shown status: a removal or a staging flip shows at once and is remembered
// as an overlay, so a stream message computed before the operation cannot bring the old rows back.
import type { StoreApi } from 'zustand';
import { collapseToStaged, normalizeRelativePath, type ChangeRecord, type RemovalMode, type RemovalOverlay, type StagedOverlay } from './changeRecords';
import type { StatusLists } from './statusLists';

export interface StatusOverlays {
  removal: Map<string, RemovalOverlay>;
  staged: Map<string, StagedOverlay>;
}

interface ShownStatus extends StatusLists {
  repoId: string | null;
  seq: number;
}

export interface OptimisticEditContext {
  store: StoreApi<ShownStatus>;
  overlays: StatusOverlays;
  /** Shows a new change list for the repository, keeping the selection. */
  rederive(repoId: string, changes: ChangeRecord[]): void;
}

/** An overlay to add to: the existing one while it belongs to the shown message, else a fresh one. */
function overlayAt<Value>(existing: { seq: number; paths: Map<string, Value> } | undefined, seq: number): { seq: number; paths: Map<string, Value> } {
  return existing && existing.seq === seq ? { seq: existing.seq, paths: new Map(existing.paths) } : { seq, paths: new Map() };
}

export function createOptimisticEdits({ store, overlays, rederive }: OptimisticEditContext) {
  function mutateStatusChangesForRepo(repoId: string, transform: (changes: ChangeRecord[]) => ChangeRecord[]): void {
    const state = store.getState();
    if (state.repoId !== repoId) return;
    rederive(repoId, transform([...state.changes]));
  }

  function optimisticallyRemoveStatusPathsForRepo(repoId: string, paths: string[], { preserveStaged = false }: { preserveStaged?: boolean } = {}): void {
    const state = store.getState();
    if (state.repoId !== repoId || paths.length === 0) return;
    const mode: RemovalMode = preserveStaged ? 'unstaged' : 'all';
    const overlay: RemovalOverlay = overlayAt(overlays.removal.get(repoId), state.seq);
    const named = new Set(paths.map(normalizeRelativePath));
    for (const path of named) {
      if (overlay.paths.get(path) !== 'all') overlay.paths.set(path, mode);
    }
    overlays.removal.set(repoId, overlay);
    rederive(
      repoId,
      state.changes.filter((record) => !(named.has(record.path) && (mode === 'all' || !record.staged))),
    );
  }

  function optimisticallySetStatusPathsStagedForRepo(repoId: string, paths: string[], staged: boolean): void {
    const state = store.getState();
    if (state.repoId !== repoId || paths.length === 0) return;
    const flipped = new Map<string, boolean>();
    for (const path of paths.map(normalizeRelativePath)) {
      if (state.changesByPath.get(path)?.some((record) => record.staged !== staged)) flipped.set(path, staged);
    }
    if (flipped.size === 0) return;
    const overlay: StagedOverlay = overlayAt(overlays.staged.get(repoId), state.seq);
    for (const [path, value] of flipped) overlay.paths.set(path, value);
    overlays.staged.set(repoId, overlay);
    rederive(repoId, collapseToStaged(state.changes, flipped));
  }

  return { mutateStatusChangesForRepo, optimisticallyRemoveStatusPathsForRepo, optimisticallySetStatusPathsStagedForRepo };
}
