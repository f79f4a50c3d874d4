// The diff the overlay shows: path and the two sides (none for the working tree, ":INDEX:" for
// the staged side).
import { create } from 'zustand';
import { INDEX_REVISION } from './diffRequests';

export interface ActiveDiff {
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
}

interface ActiveDiffState {
  activeDiff: ActiveDiff | null;
  openDiff(path: string, oldSha?: string | null, newSha?: string | null): void;
  /** The working tree against the index, or for a staged change the index against HEAD. */
  openWorkingTreeDiff(path: string, staged: boolean): void;
  closeDiff(): void;
}

export const useActiveDiff = create<ActiveDiffState>()((set) => ({
  activeDiff: null,
  openDiff: (path, oldSha, newSha) => set({ activeDiff: { path, oldSha, newSha } }),
  openWorkingTreeDiff: (path, staged) => set({ activeDiff: { path, oldSha: null, newSha: staged ? INDEX_REVISION : null } }),
  closeDiff: () => set({ activeDiff: null }),
}));
