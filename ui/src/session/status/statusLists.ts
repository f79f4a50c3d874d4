// The list fields the status store shows, derived from one change list and the current selection.
import { buildDerivedStatusCollections, type ChangeRecord } from './changeRecords';

export interface StatusLists {
  changes: ChangeRecord[];
  changesByPath: Map<string, ChangeRecord[]>;
  stagedChanges: ChangeRecord[];
  unstagedChanges: ChangeRecord[];
  changeCount: number;
  stagedCount: number;
  unstagedCount: number;
  selectedPath: string | null;
  selectedStaged: boolean | null;
}

export type ConflictList = ReturnType<typeof buildDerivedStatusCollections>['conflicts'];

export function listsFrom(changes: ChangeRecord[], selectedPath: string | null, selectedStaged: boolean | null): StatusLists & { conflicts: ConflictList } {
  const derived = buildDerivedStatusCollections(changes, selectedPath, selectedStaged);
  return {
    changes,
    changesByPath: derived.changesByPath,
    stagedChanges: derived.stagedChanges,
    unstagedChanges: derived.unstagedChanges,
    changeCount: changes.length,
    stagedCount: derived.stagedChanges.length,
    unstagedCount: derived.unstagedChanges.length,
    selectedPath: derived.selectedPath,
    selectedStaged: derived.selectedStaged,
    conflicts: derived.conflicts,
  };
}

export const EMPTY_LISTS = (): StatusLists => ({
  changes: [],
  changesByPath: new Map(),
  stagedChanges: [],
  unstagedChanges: [],
  changeCount: 0,
  stagedCount: 0,
  unstagedCount: 0,
  selectedPath: null,
  selectedStaged: null,
});

/** Only the list fields of a state, so a cached entry holds no actions or stream bookkeeping. */
export function pickLists(lists: StatusLists): StatusLists {
  return {
    changes: lists.changes,
    changesByPath: lists.changesByPath,
    stagedChanges: lists.stagedChanges,
    unstagedChanges: lists.unstagedChanges,
    changeCount: lists.changeCount,
    stagedCount: lists.stagedCount,
    unstagedCount: lists.unstagedCount,
    selectedPath: lists.selectedPath,
    selectedStaged: lists.selectedStaged,
  };
}

/** Recently shown repositories' lists, least recently used first, at most `limit` of them. */
export interface StatusCache {
  put(repoId: string, lists: StatusLists): void;
  take(repoId: string): StatusLists | undefined;
}

export function createStatusCache(limit: number): StatusCache {
  const entries = new Map<string, StatusLists>();
  function put(repoId: string, lists: StatusLists): void {
    entries.delete(repoId);
    entries.set(repoId, lists);
    while (entries.size > limit) entries.delete(entries.keys().next().value as string);
  }
  return {
    put,
    take(repoId) {
      const entry = entries.get(repoId);
      if (entry) put(repoId, entry);
      return entry;
    },
  };
}
