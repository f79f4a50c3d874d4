// Menu stores of the objects listed in the references sidebar: remotes, stashes, worktrees and
// submodules, and the stash inspector. A stash is held by its id as well as its position, since
// positions move when a stash is made or dropped outside the page.
import { create } from 'zustand';
import { stashRef } from './referenceRecords';
import type { SubmoduleItem } from './sidebarModel';
import { createContextMenuStore } from '../../shared/menus/contextMenuStores';

export interface RemoteMenuTarget {
  name: string;
  url?: string;
}

export const useRemoteContextMenu = createContextMenuStore<RemoteMenuTarget>();
export const useSubmoduleContextMenu = createContextMenuStore<SubmoduleItem>();

interface WorktreeMenuState {
  isOpen: boolean;
  x: number;
  y: number;
  path: string | null;
  open(x: number, y: number, path: string): void;
  close(): void;
}

export const useWorktreeContextMenu = create<WorktreeMenuState>()((set) => ({
  isOpen: false,
  x: 0,
  y: 0,
  path: null,
  open: (x, y, path) => set({ isOpen: true, x, y, path }),
  close: () => set({ isOpen: false }),
}));

interface StashMenuState {
  isOpen: boolean;
  x: number;
  y: number;
  stashIndex: number;
  stashId: string | undefined;
  stashMessage: string;
  open(x: number, y: number, index: number, id: string | undefined, message: string): void;
  close(): void;
}

export const useStashContextMenu = create<StashMenuState>()((set) => ({
  isOpen: false,
  x: 0,
  y: 0,
  stashIndex: -1,
  stashId: undefined,
  stashMessage: '',
  open: (x, y, index, id, message) => set({ isOpen: true, x, y, stashIndex: index, stashId: id, stashMessage: message }),
  close: () => set({ isOpen: false, stashIndex: -1 }),
}));

interface StashInspectorState {
  isOpen: boolean;
  repoId: string | null;
  stashIndex: number;
  stashRef: string;
  /** The stash's commit id: details and diffs are read by it, and actions carry it. */
  stashId: string | undefined;
  stashMessage: string;
  open(repoId: string, index: number, message: string, id?: string): void;
  close(): void;
}

export const useStashInspector = create<StashInspectorState>()((set) => ({
  isOpen: false,
  repoId: null,
  stashIndex: -1,
  stashRef: '',
  stashId: undefined,
  stashMessage: '',
  open: (repoId, index, message, id) => set({ isOpen: true, repoId, stashIndex: index, stashRef: stashRef(index), stashId: id, stashMessage: message }),
  close: () => set({ isOpen: false }),
}));
