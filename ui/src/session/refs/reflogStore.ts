// The shown repository's reflog, of HEAD or another reference.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { mapReflogEntry, type ReflogEntry } from './referenceRecords';
import type { Call } from './referenceContext';

interface ReflogData {
  entries: ReflogEntry[];
  requestKey: string | null;
}

export interface ReflogState extends LoaderFields, ReflogData {
  load(repoId: string | null | undefined, options?: { refName?: string; limit?: number }): Promise<void>;
  clear(): void;
}

export function createReflogStore(call: Call): {
  useReflog: UseBoundStore<StoreApi<ReflogState>>;
  loadReflog: (repoId: string | null | undefined, refName: string, limit: number) => Promise<void>;
} {
  const useReflog: UseBoundStore<StoreApi<ReflogState>> = create<ReflogState>()((set) => ({
    repoId: null,
    loading: false,
    error: null,
    entries: [],
    requestKey: null,
    load: (repoId, { refName = 'HEAD', limit = 12 } = {}) => loadReflog(repoId, refName, limit),
    clear: () => set({ repoId: null, loading: false, error: null, entries: [], requestKey: null }),
  }));

  const reflogKey = (repoId: string, refName: string, limit: number) => [repoId, refName, limit].join('\u0000');
  const loadReflog: (repoId: string | null | undefined, refName: string, limit: number) => Promise<void> = createKeyedLoader({
    store: useReflog as unknown as StoreApi<LoaderFields & ReflogData>,
    empty: () => ({ entries: [] as ReflogEntry[], requestKey: null as string | null }),
    keyOf: reflogKey,
    request: (repoId, refName: string, limit: number) => call<unknown[]>('rpc_repo_list_reflog', { repoId, refName, limit }),
    map: (reply, repoId, refName, limit) => ({
      entries: (Array.isArray(reply) ? reply : []).map(mapReflogEntry),
      requestKey: reflogKey(repoId, refName, limit),
    }),
    keepReplies: true,
  });

  return { useReflog, loadReflog };
}
