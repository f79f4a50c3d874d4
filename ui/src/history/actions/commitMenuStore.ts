// Which commit the context menu is open for, and where.
import { create } from 'zustand';
import type { HistoryEntry } from '../../session/history/historyEntries';

export interface CommitContextMenuState {
  isOpen: boolean;
  position: { x: number; y: number };
  targetCommit: HistoryEntry | null;
  openMenu(x: number, y: number, commit: HistoryEntry): void;
  closeMenu(): void;
}

export const useCommitContextMenu = create<CommitContextMenuState>()((set) => ({
  isOpen: false,
  position: { x: 0, y: 0 },
  targetCommit: null,
  openMenu: (x, y, commit) => set({ isOpen: true, position: { x, y }, targetCommit: commit }),
  closeMenu: () => set({ isOpen: false, targetCommit: null }),
}));
