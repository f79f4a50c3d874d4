// The commit inspector: message, author and changed files of the selected commit and a lazily
// expanded file tree. Replies for commits are cached; the working tree ("WIP") changes with every
// edit, so its listings are never cached, only shared while a request runs.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { defaultCall, type Call } from '../refs/referenceStores';
import type { ChangeRecord } from '../status/changeRecords';
import { useStatus } from '../status/statusStore';
import { createDetailsLoader } from './commitChanges';
import { createTreeLoader } from './commitTree';
import type { CommitDetailsState, FileChange, TreeEntry } from './commitDetailsTypes';

export { CHANGES_PAGE, DETAIL_CACHE_LIMIT } from './commitChanges';
export { TREE_CACHE_LIMIT } from './commitTree';
export { fileChangeFromCommit, fileChangeFromStatus } from './fileChanges';

export interface CommitDetailsOptions {
  call?: Call;
  statusChanges?: () => ChangeRecord[];
  now?: () => number;
}

const EMPTY = () => ({
  repoId: null,
  commitId: null,
  baseCommitId: null,
  commitInfo: null,
  changes: [] as FileChange[],
  changesTotal: 0,
  changesLoading: false,
  moreChangesLoading: false,
  treePath: '',
  treeEntries: [] as TreeEntry[],
  loadedPaths: new Set<string>(),
  treeLoading: false,
  error: null,
});

export function createCommitDetailsModule(options: CommitDetailsOptions = {}): { useCommitDetails: UseBoundStore<StoreApi<CommitDetailsState>> } {
  const call = options.call ?? defaultCall;
  const statusChanges = options.statusChanges ?? (() => useStatus.getState().changes);
  const now = options.now ?? Date.now;

  const useCommitDetails: UseBoundStore<StoreApi<CommitDetailsState>> = create<CommitDetailsState>()((set, get) => {
    const changes = createDetailsLoader({ call, statusChanges, now, get, set });
    const tree = createTreeLoader(call, get, set);
    return {
      ...EMPTY(),
      loadDetails: changes.loadDetails,
      loadMoreChanges: changes.loadMoreChanges,
      loadTree: tree.loadTree,
      clear() {
        changes.clearCache();
        tree.clearCache();
        set(EMPTY());
      },
    };
  });

  return { useCommitDetails };
}

/** The page's commit inspector store. */
export const { useCommitDetails } = createCommitDetailsModule();
