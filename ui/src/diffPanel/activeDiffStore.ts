// The diff the overlay shows: path and the two sides (none for the working tree, ":INDEX:" for
// the staged side).
import { create } from 'zustand';

export interface ActiveDiff {
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
}

interface ActiveDiffState {
  activeDiff: ActiveDiff | null;
  openDiff(path: string, oldSha?: string | null, newSha?: string | null): void;
  closeDiff(): void;
}

export const useActiveDiff = create<ActiveDiffState>()((set) => ({
  activeDiff: null,
  openDiff: (path, oldSha, newSha) => set({ activeDiff: { path, oldSha, newSha } }),
  closeDiff: () => set({ activeDiff: null }),
}));
