// The inspector's file tree of a commit, listed a directory at a time as it is expanded. The
// working tree's listings are never cached, only shared while a request runs.
import type { StoreApi } from 'zustand';
import { errorToText } from '../../bridge/summaries';
import { WIP_NODE_ID } from '../history/historyEntries';
import type { Call } from '../refs/referenceStores';
import type { CommitDetailsState, TreeEntry } from './commitDetailsTypes';
import { RecentMap } from './recentMap';

export const TREE_CACHE_LIMIT = 192;

/** The shown entries with a directory's listing merged in: directories first, then by name. */
export function mergedEntries(shown: TreeEntry[], listing: TreeEntry[]): TreeEntry[] {
  const byPath = new Map(shown.map((entry) => [entry.path, entry]));
  for (const entry of listing) byPath.set(entry.path, entry);
  return [...byPath.values()].sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'tree' ? -1 : 1));
}

export function createTreeLoader(call: Call, get: StoreApi<CommitDetailsState>['getState'], set: StoreApi<CommitDetailsState>['setState']) {
  const trees = new RecentMap<TreeEntry[]>(TREE_CACHE_LIMIT);
  const treeRequests = new Map<string, Promise<TreeEntry[]>>();

  function mergeListing(path: string, listing: TreeEntry[]): void {
    const treeEntries = mergedEntries(get().treeEntries, listing);
    const loadedPaths = new Set(get().loadedPaths);
    loadedPaths.add(path);
    set({ treeEntries, loadedPaths, treePath: path, treeLoading: false, error: null });
  }

  async function loadTree(repoId: string, commitId: string, path = ''): Promise<void> {
    const state = get();
    const shown = state.repoId === repoId && state.commitId === commitId;
    if (path && shown && state.loadedPaths.has(path)) {
      set({ treeLoading: false });
      return;
    }
    const revision = commitId === WIP_NODE_ID ? 'WIP' : commitId;
    const key = [repoId, revision, path].join('\0');
    const cacheable = revision !== 'WIP';
    if (!shown) set({ repoId, commitId });
    const cached = cacheable ? trees.get(key) : undefined;
    if (cached) {
      if (!path) set({ treeEntries: [], loadedPaths: new Set() });
      mergeListing(path, cached);
      return;
    }
    set(path ? { treeLoading: true, treePath: path } : { treeLoading: true, treeEntries: [], loadedPaths: new Set(), treePath: '' });
    let request = treeRequests.get(key);
    if (!request) {
      request = call<Array<Record<string, unknown>>>('rpc_get_tree_list', { repoId, commitSha: revision, path }).then((reply) => {
        const listing = (Array.isArray(reply) ? reply : []).map((entry) => ({
          id: String(entry.id ?? ''),
          name: String(entry.name ?? ''),
          path: String(entry.path ?? ''),
          kind: entry.kind === 'tree' ? ('tree' as const) : ('blob' as const),
        }));
        if (cacheable) trees.set(key, listing);
        return listing;
      });
      const settled = request.finally(() => treeRequests.delete(key));
      // Only keeps the clean-up chain from an unhandled rejection: the request's awaiters handle its failure.
      settled.catch(() => {});
      treeRequests.set(key, request);
    }
    const current = () => get().repoId === repoId && get().commitId === commitId;
    try {
      const listing = await request;
      if (current()) mergeListing(path, listing);
    } catch (error) {
      console.error('Failed to load tree', error);
      if (current()) set({ treeLoading: false, error: errorToText(error) });
    }
  }

  return { loadTree, clearCache: () => trees.clear() };
}
