// Where the file, tag and branch context menus are open and for what. Closing keeps the position
// and target so a closing animation can still draw them.
import { create, type StoreApi, type UseBoundStore } from 'zustand';

export interface ContextMenuState<T> {
  isOpen: boolean;
  position: { x: number; y: number };
  target: T | undefined;
  open(x: number, y: number, target: T): void;
  close(): void;
}

export function createContextMenuStore<T>(): UseBoundStore<StoreApi<ContextMenuState<T>>> {
  return create<ContextMenuState<T>>()((set) => ({
    isOpen: false,
    position: { x: 0, y: 0 },
    target: undefined,
    open: (x, y, target) => set({ isOpen: true, position: { x, y }, target }),
    close: () => set({ isOpen: false }),
  }));
}

export interface FileMenuTarget {
  path: string;
  name?: string;
  isDirectory?: boolean;
  isSubmodule?: boolean;
  /** The menu status of the path ("staged", "untracked", "added", "modified", "deleted", "unstaged"). */
  status?: string;
  /** Where the path was shown; the working tree unless a view says otherwise. */
  source?: string;
}

export interface TagMenuTarget {
  fullRef: string;
  name: string;
  isActive?: boolean;
  target?: string;
  kind?: string;
  annotation?: string;
  targetObjectType?: string;
  targetIsCommit?: boolean;
}

export interface BranchMenuTarget {
  fullRef: string;
  shortName: string;
  isRemote: boolean;
  isActive?: boolean;
}

export const useFileContextMenu = createContextMenuStore<FileMenuTarget>();
export const useTagContextMenu = createContextMenuStore<TagMenuTarget>();
export const useBranchContextMenu = createContextMenuStore<BranchMenuTarget>();
