// The review mode's pull requests: the list under a state filter, the selected pull request with its
// detail, and the selection remembered per repository across restarts. Details are reused for a
// short while and only while the list shows the same update time.
import { create } from 'zustand';
import { sendCommand } from '../bridge/commands';
import { createDetailCache, pullRequestKey } from '../remote';
import type { PullRequestDetail, PullRequestId, PullRequestSummary } from '../remote';
import { cleanErrorMessage } from '../shared/recovery/handled';
import { readStored, writeStored } from '../shared/storage';

export type ReviewFilter = 'open' | 'closed' | 'all';

export const REVIEW_LIST_STORAGE_KEY = 'ostrel-review-list';

export interface ReviewListState {
  repoId: string | null;
  items: PullRequestSummary[];
  loading: boolean;
  error: string | null;
  filter: ReviewFilter;
  selectedPrByRepo: Record<string, string>;
  selectedPrId: PullRequestId | null;
  selectedPrKey: string | null;
  detail: PullRequestDetail | null;
  detailLoading: boolean;
  load(repoId: string | null | undefined): Promise<void>;
  selectPr(repoId: string, id: PullRequestId, forgeHint?: number, remote?: string, options?: { force?: boolean }): Promise<void>;
  refreshSelected(): Promise<void>;
  setFilter(filter: ReviewFilter): Promise<void>;
  clear(): void;
}

const STATE_FILTER: Record<ReviewFilter, number> = { open: 1, closed: 4, all: 0 };

const summaryKey = (summary: PullRequestSummary) => pullRequestKey(summary.id, summary.forge_hint ?? 0, summary.remote || 'origin');

function listOf(reply: unknown): PullRequestSummary[] {
  const list = Array.isArray(reply) ? reply : (reply as { items?: unknown } | null)?.items;
  return (Array.isArray(list) ? list : []).filter(
    (item): item is PullRequestSummary =>
      typeof item === 'object' && item !== null && (typeof (item as PullRequestSummary).id === 'number' || typeof (item as PullRequestSummary).id === 'string'),
  );
}

export function createReviewListStore(storage?: Storage) {
  let stored: { filter?: unknown; selectedPrByRepo?: unknown } | undefined;
  try {
    stored = JSON.parse(readStored(REVIEW_LIST_STORAGE_KEY, storage) ?? 'null') ?? undefined;
  } catch {
    stored = undefined;
  }
  const cache = createDetailCache<PullRequestDetail>();
  const inFlight = new Map<string, Promise<void>>();
  let listRun = 0;
  const cacheKey = (repoId: string, key: string) => `${repoId}\u0000${key}`;

  const store = create<ReviewListState>()((set, get) => ({
    repoId: null,
    items: [],
    loading: false,
    error: null,
    filter: stored?.filter === 'closed' || stored?.filter === 'all' ? stored.filter : 'open',
    selectedPrByRepo:
      typeof stored?.selectedPrByRepo === 'object' && stored.selectedPrByRepo !== null && !Array.isArray(stored.selectedPrByRepo)
        ? (stored.selectedPrByRepo as Record<string, string>)
        : {},
    selectedPrId: null,
    selectedPrKey: null,
    detail: null,
    detailLoading: false,

    async load(repoId) {
      if (!repoId) {
        get().clear();
        return;
      }
      const mine = ++listRun;
      if (get().repoId !== repoId) set({ repoId, items: [], selectedPrId: null, selectedPrKey: null, detail: null, detailLoading: false });
      set({ loading: true, error: null });
      let items: PullRequestSummary[];
      try {
        items = listOf(await sendCommand('rpc_pr_list', { repoId, stateFilter: STATE_FILTER[get().filter] }));
      } catch (error) {
        if (mine === listRun) set({ loading: false, error: cleanErrorMessage(error) });
        return;
      }
      if (mine !== listRun || get().repoId !== repoId) return;
      set({ items, loading: false });
      const selected = get().selectedPrKey;
      if (selected && items.some((item) => summaryKey(item) === selected)) return;
      const remembered = get().selectedPrByRepo[repoId];
      const found = remembered ? items.find((item) => summaryKey(item) === remembered) : undefined;
      if (!found) {
        set({ selectedPrId: null, selectedPrKey: null, detail: null });
        return;
      }
      set({ selectedPrId: found.id, selectedPrKey: summaryKey(found), detail: null });
      await get().selectPr(repoId, found.id, found.forge_hint ?? 0, found.remote || 'origin');
    },

    async selectPr(repoId, id, forgeHint, remote, options = {}) {
      const listed = get().items.find(
        (item) =>
          item.id === id && (forgeHint === undefined || (item.forge_hint ?? 0) === forgeHint) && (remote === undefined || (item.remote || 'origin') === remote),
      );
      const hint = forgeHint ?? listed?.forge_hint ?? 0;
      const remoteName = remote ?? (listed?.remote || 'origin');
      const key = pullRequestKey(id, hint, remoteName);
      if (!options.force) {
        if (get().selectedPrKey === key && get().detail) return;
        const cached = cache.get(cacheKey(repoId, key), listed?.updated_unix);
        if (cached) {
          set({
            selectedPrId: id,
            selectedPrKey: key,
            detail: cached,
            detailLoading: false,
            error: null,
            selectedPrByRepo: { ...get().selectedPrByRepo, [repoId]: key },
          });
          return;
        }
      }
      const running = inFlight.get(cacheKey(repoId, key));
      if (running) return running;
      const keepDetail = get().selectedPrKey === key;
      set({
        selectedPrByRepo: { ...get().selectedPrByRepo, [repoId]: key },
        selectedPrId: id,
        selectedPrKey: key,
        detail: keepDetail ? get().detail : null,
        detailLoading: true,
      });
      const still = () => get().repoId === repoId && get().selectedPrKey === key;
      const request = (async () => {
        try {
          const detail =
            (await (sendCommand('rpc_pr_view', { repoId, prId: String(id), forgeHint: hint, remote: remoteName }) as Promise<PullRequestDetail | null>)) ?? {};
          if (!still()) return;
          cache.put(cacheKey(repoId, key), detail, detail.summary?.updated_unix ?? listed?.updated_unix);
          const items = detail.summary ? get().items.map((item) => (summaryKey(item) === key ? { ...item, ...detail.summary } : item)) : get().items;
          set({ detail, detailLoading: false, error: null, items });
        } catch (error) {
          if (still()) set({ detailLoading: false, error: cleanErrorMessage(error) });
        } finally {
          inFlight.delete(cacheKey(repoId, key));
        }
      })();
      inFlight.set(cacheKey(repoId, key), request);
      return request;
    },

    async refreshSelected() {
      const { repoId, selectedPrKey, selectedPrId, items } = get();
      if (!repoId || !selectedPrKey || selectedPrId === null) return;
      cache.delete(cacheKey(repoId, selectedPrKey));
      const listed = items.find((item) => summaryKey(item) === selectedPrKey);
      const [hint, remote] = selectedPrKey.split(':');
      await get().selectPr(repoId, selectedPrId, listed?.forge_hint ?? Number(hint), listed?.remote || remote, { force: true });
    },

    async setFilter(filter) {
      set({ filter });
      const repoId = get().repoId;
      if (repoId) await get().load(repoId);
    },

    clear() {
      const repoId = get().repoId;
      if (repoId) cache.deleteWithPrefix(`${repoId}\u0000`);
      listRun += 1;
      set({ repoId: null, items: [], loading: false, error: null, selectedPrId: null, selectedPrKey: null, detail: null, detailLoading: false });
    },
  }));
  store.subscribe((state, previous) => {
    if (state.filter === previous.filter && state.selectedPrByRepo === previous.selectedPrByRepo) return;
    writeStored(REVIEW_LIST_STORAGE_KEY, JSON.stringify({ filter: state.filter, selectedPrByRepo: state.selectedPrByRepo }), storage);
  });
  return store;
}

export const useReviewList = createReviewListStore();
