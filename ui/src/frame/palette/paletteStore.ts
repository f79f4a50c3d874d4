// The command palette's open state and its repository search. Search answers and branch lists are
// cached for 15 s per key and shared while in flight, so quick typing and several palettes cost one
// service call; only the newest search's answer is ever applied.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { callCommand } from '../../bridge/bridge';
import { errorText } from '../../shared/recovery/handled';
import { fetchBranchPage, isRemoteHead, SCOPE_ALL } from '../../session/refs/branchPages';

export interface CommandPaletteState {
  isOpen: boolean;
  search: string;
  toggle(): void;
  setSearch(search: string): void;
  open(search?: string): void;
  close(): void;
  setOpen(open: boolean): void;
}

export const useCommandPalette = create<CommandPaletteState>()((set, get) => ({
  isOpen: false,
  search: '',
  toggle: () => (get().isOpen ? get().close() : get().open()),
  setSearch: (search) => set({ search }),
  open: (search) => set({ isOpen: true, ...(search !== undefined ? { search } : {}) }),
  close: () => set({ isOpen: false, search: '' }),
  setOpen: (open) => (open ? get().open() : get().close()),
}));

export type PaletteResultKind = 'branch' | 'tag' | 'commit' | 'file';

export interface PaletteResult {
  kind: PaletteResultKind;
  title: string;
  subtitle: string;
  detail: string;
  key: string;
}

export const CACHE_MS = 15_000;
export const SEARCH_QUIET_MS = 300;

type Call = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

interface Cached<T> {
  at: number;
  value: T;
}

/** Age-limited values with one shared request per key while it runs. */
function createSharedCache<T>(now: () => number) {
  const values = new Map<string, Cached<T>>();
  const running = new Map<string, Promise<T>>();
  return {
    fresh(key: string): T | undefined {
      const hit = values.get(key);
      if (hit && now() - hit.at < CACHE_MS) return hit.value;
      if (hit) values.delete(key);
      return undefined;
    },
    get(key: string, load: () => Promise<T>): Promise<T> {
      const hit = this.fresh(key);
      if (hit !== undefined) return Promise.resolve(hit);
      const pending = running.get(key);
      if (pending) return pending;
      const request = load()
        .then((value) => {
          values.set(key, { at: now(), value });
          return value;
        })
        .finally(() => running.delete(key));
      running.set(key, request);
      return request;
    },
    clear() {
      values.clear();
      running.clear();
    },
  };
}

const KINDS: readonly PaletteResultKind[] = ['branch', 'tag', 'commit', 'file'];

/** A search reply read defensively: anything but a list of records with a known kind is dropped. */
export function readSearchResults(reply: unknown): PaletteResult[] {
  const list = Array.isArray(reply) ? reply : Array.isArray((reply as { results?: unknown } | null)?.results) ? (reply as { results: unknown[] }).results : [];
  const seen = new Set<string>();
  const results: PaletteResult[] = [];
  for (const raw of list) {
    if (typeof raw !== 'object' || raw === null) continue;
    const item = raw as Record<string, unknown>;
    const kind = item.kind as PaletteResultKind;
    if (!KINDS.includes(kind)) continue;
    const text = (value: unknown) => (typeof value === 'string' ? value : '');
    const title = text(item.title);
    let key = text(item.key) || `${kind}-${title}-${text(item.detail)}`;
    while (seen.has(key)) key = `${key}'`;
    seen.add(key);
    results.push({ kind, title, subtitle: text(item.subtitle), detail: text(item.detail), key });
  }
  return results;
}

// The branches of "checkout <text>": one page of those whose name holds the text, from the core;
// a repository can hold tens of thousands.
const CHECKOUT_RESULTS = 50;
const checkoutText = (query: string) => query.trim().slice('checkout'.length).trim();

async function readCheckoutBranches(call: Call, repoId: string, query: string): Promise<string[]> {
  const page = await fetchBranchPage(call, repoId, { scope: SCOPE_ALL, query: checkoutText(query), limit: CHECKOUT_RESULTS });
  return page.branches.filter((detail) => !isRemoteHead(detail)).map((detail) => detail.fullRef);
}

/** Branch results for "checkout <text>": names containing the text in any case, or all for none. */
export function checkoutResults(query: string, branchNames: readonly string[]): PaletteResult[] {
  const wanted = checkoutText(query).toLowerCase();
  return branchNames
    .filter((name) => !wanted || name.toLowerCase().includes(wanted))
    .map((name) => ({ kind: 'branch' as const, title: name, subtitle: 'Branch', detail: 'Checkout this branch', key: `branch-${name}` }));
}

export const isCheckoutQuery = (query: string) => query.trim().toLowerCase().startsWith('checkout');

export interface PaletteSearchState {
  repoId: string | null;
  query: string;
  results: PaletteResult[];
  loading: boolean;
  error: string | null;
  search(repoId: string | null, query: string): Promise<void>;
  clear(): void;
}

export function createPaletteSearch(
  call: Call = callCommand as Call,
  now: () => number = Date.now,
): UseBoundStore<StoreApi<PaletteSearchState>> & { resetCaches(): void } {
  const resultsCache = createSharedCache<PaletteResult[]>(now);
  const branchCache = createSharedCache<string[]>(now);
  let counter = 0;
  const store = create<PaletteSearchState>()((set, get) => ({
    repoId: null,
    query: '',
    results: [],
    loading: false,
    error: null,
    async search(repoId, rawQuery) {
      const request = ++counter;
      const query = rawQuery.trim();
      if (!repoId || !query) {
        set({ repoId, query, results: [], loading: false, error: null });
        return;
      }
      const key = `${repoId}\0${query}`;
      const cached = isCheckoutQuery(query) ? undefined : resultsCache.fresh(key);
      if (cached) {
        set({ repoId, query, results: cached, loading: false, error: null });
        return;
      }
      set({ repoId, query, results: [], loading: true, error: null });
      const current = () => request === counter && get().repoId === repoId && get().query === query;
      try {
        const results = isCheckoutQuery(query)
          ? checkoutResults(query, await branchCache.get(`${repoId}\0${checkoutText(query).toLowerCase()}`, () => readCheckoutBranches(call, repoId, query)))
          : await resultsCache.get(key, async () => readSearchResults(await call('rpc_search_global', { repoId, query })));
        if (current()) set({ results, loading: false, error: null });
      } catch (failure) {
        if (current()) set({ results: [], loading: false, error: errorText(failure) || 'Search failed' });
      }
    },
    clear() {
      counter += 1;
      set({ repoId: null, query: '', results: [], loading: false, error: null });
    },
  }));
  return Object.assign(store, {
    resetCaches() {
      resultsCache.clear();
      branchCache.clear();
    },
  });
}

export const usePaletteSearch = createPaletteSearch();
