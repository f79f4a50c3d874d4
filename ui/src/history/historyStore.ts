// The commit list of the active repository for one revision scope: streamed in batches, kept
// current by a fingerprint poll, paged further back on demand, with the user's selection in it.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { BRIDGE_UNAVAILABLE_MESSAGE, callCommand, type OstrelBridge } from '../bridge/bridge';
import { errorToText } from '../bridge/summaries';
import { refreshScheduler, type RefreshScheduler } from '../refresh/scheduler';
import { normalizeRepoPathKey } from '../repoPaths/pathKey';
import { useStatus } from '../status/statusStore';
import {
  appendNewEntries,
  extendSelection,
  findEntryByRef,
  HISTORY_ENTRY_LIMIT,
  mapHistoryRecord,
  realEntries,
  singleSelection,
  toggleSelection,
  WIP_NODE_ID,
  withWipEntry,
  type HistoryEntry,
} from './historyEntries';
import {
  historyWorkspaceRecordText,
  readHistoryWorkspaceRecord,
  writeHistoryWorkspaceRecord,
} from './historyWorkspaceRecord';

export const HISTORY_FLUSH_DELAY_MS = 50;
export const HISTORY_FINGERPRINT_POLL_MS = 2000;
export const HISTORY_PAGE_SIZE = 100;
export const HISTORY_CACHE_LIMIT = 8;

// The fingerprint covers every reference and HEAD: when it moves, a branch, tag or stash was made,
// moved or removed (perhaps by git outside), so the stores listing them are stale too.
const REFERENCES_MOVED = { branches: true, tags: true, sync: true, stashes: true, reflog: true } as const;

export type RevealBehavior = 'smooth' | 'auto' | 'instant';

export interface RevealRequest {
  nonce: number;
  behavior: RevealBehavior;
  commitId: string | null;
  refName: string | null;
  allowScopeExpand: boolean;
}

export interface DistributionBucket {
  timestamp: number;
  count: number;
}

interface HistoryData {
  repoId: string | null;
  currentRevision: string | null;
  entries: HistoryEntry[];
  loading: boolean;
  loadingMore: boolean;
  error: string | null;
  hasMore: boolean;
  hasRealtime: boolean;
  selectedCommitId: string | null;
  selectedCommitIds: string[];
  compareBaseCommitId: string | null;
  hoveredCommitId: string | null;
  draggingRef: string | null;
  dropTargetCommitId: string | null;
  repoEpoch: number;
  commitDistribution: DistributionBucket[];
  historyFingerprint: string | null;
  hasHistoryMetadata: boolean;
  revealRequest: RevealRequest | null;
  checkoutHint: { target: string; nonce: number } | null;
}

export interface HistoryState extends HistoryData {
  subscribe(repoId: string, revision?: string | null, startToken?: string | null, limit?: number): Promise<void>;
  refreshRefs(): Promise<void>;
  loadMore(): Promise<void>;
  jumpToDate(time: string | number): Promise<void>;
  setRevision(revision: string | null): Promise<void>;
  checkWipStatus(): void;
  clear(): void;
  selectCommit(id: string | null): void;
  toggleCommitSelection(id: string): void;
  extendCommitSelectionTo(id: string, orderedIds: string[]): void;
  clearCommitSelection(): void;
  setCompareBase(id: string | null): void;
  clearCompareBase(): void;
  setHoveredCommit(id: string | null): void;
  startDragging(ref: string): void;
  stopDragging(): void;
  setDropTarget(id: string | null): void;
  acknowledgeRealtime(): void;
  requestRevealCommit(commitId: string, behavior?: RevealBehavior): void;
  requestRevealRef(refName: string, options?: { commitId?: string; behavior?: RevealBehavior; allowScopeExpand?: boolean }): void;
  acknowledgeRevealRequest(nonce: number): void;
  setCheckoutHint(target: string | null): void;
}

interface Snapshot {
  entries: HistoryEntry[];
  hasMore: boolean;
  selectedCommitId: string | null;
  compareBaseCommitId: string | null;
  currentRevision: string | null;
  repoEpoch: number;
  commitDistribution: DistributionBucket[];
  historyFingerprint: string | null;
  hasHistoryMetadata: boolean;
  /** The start token the listing began at; null when it began at the revision itself. */
  startToken: string | null;
}

/** What the history store reads of the status store: whether it shows changes of a repository. */
export interface StatusView {
  getState(): { repoId: string | null; changeCount: number };
  subscribe(listener: (state: { repoId: string | null; changes: unknown }, previous: { repoId: string | null; changes: unknown }) => void): () => void;
}

export interface HistoryModuleOptions {
  call?: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  bridge?: () => OstrelBridge;
  status?: StatusView;
  scheduler?: RefreshScheduler;
  storage?: () => Storage | undefined;
}

export interface HistoryModule {
  useHistory: UseBoundStore<StoreApi<HistoryState>>;
  rememberHistoryRepoPath(repoId: string, path: string): void;
  initialHistoryRevision(repoId: string, path: string): string;
}

function pageBridge(): OstrelBridge {
  const bridge = typeof window === 'undefined' ? undefined : window.__OSTREL_BRIDGE__;
  if (!bridge) throw new Error(BRIDGE_UNAVAILABLE_MESSAGE);
  return bridge;
}

const scopeOf = (revision: string | null | undefined) => revision || 'ALL';

const EMPTY_DATA = (): HistoryData => ({
  repoId: null,
  currentRevision: 'ALL',
  entries: [],
  loading: false,
  loadingMore: false,
  error: null,
  hasMore: false,
  hasRealtime: false,
  selectedCommitId: null,
  selectedCommitIds: [],
  compareBaseCommitId: null,
  hoveredCommitId: null,
  draggingRef: null,
  dropTargetCommitId: null,
  repoEpoch: 0,
  commitDistribution: [],
  historyFingerprint: null,
  hasHistoryMetadata: false,
  revealRequest: null,
  checkoutHint: null,
});

export function createHistoryModule(options: HistoryModuleOptions = {}): HistoryModule {
  const call = options.call ?? (<T,>(command: string, args: Record<string, unknown>) => callCommand<T>(command, args));
  const bridge = options.bridge ?? pageBridge;
  const status = options.status;
  const storage = options.storage ?? (() => undefined);

  const cache = new Map<string, Snapshot>();
  const latestRevision = new Map<string, string>();
  const repoPaths = new Map<string, string>();
  let removeListeners: (() => void) | undefined;
  let liveKey: string | undefined;
  // Where the shown listing began: null at the revision itself, else the start token (a commit or "ts:").
  let listingStart: string | null = null;
  let pollTimer: ReturnType<typeof setInterval> | undefined;
  let flushTimer: ReturnType<typeof setTimeout> | undefined;
  let queued: HistoryEntry[] = [];
  let revealNonce = 0;
  let hintNonce = 0;
  let lastWrittenRecord: string | undefined;

  const cacheKey = (repoId: string, revision: string | null | undefined) => `${repoId}::${scopeOf(revision)}`;

  function cachePut(repoId: string, snapshot: Snapshot): void {
    const key = cacheKey(repoId, snapshot.currentRevision);
    cache.delete(key);
    cache.set(key, snapshot);
    latestRevision.set(repoId, scopeOf(snapshot.currentRevision));
    while (cache.size > HISTORY_CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
  }

  function storedWorkspace(repoId: string) {
    const path = repoPaths.get(repoId);
    if (!path) return undefined;
    return readHistoryWorkspaceRecord(storage()).workspaces[normalizeRepoPathKey(path)];
  }

  const statusHasChanges = (repoId: string) => {
    const state = status?.getState();
    return !!state && state.repoId === repoId && state.changeCount > 0;
  };

  const useHistory = create<HistoryState>()((set, get) => {
    const shows = (repoId: string) => get().repoId === repoId;

    function stopSubscription(): void {
      removeListeners?.();
      removeListeners = undefined;
      liveKey = undefined;
      if (pollTimer !== undefined) clearInterval(pollTimer);
      pollTimer = undefined;
      if (flushTimer !== undefined) clearTimeout(flushTimer);
      flushTimer = undefined;
      queued = [];
    }

    function applyWip(entries: HistoryEntry[], repoId: string): HistoryEntry[] {
      return withWipEntry(entries, statusHasChanges(repoId));
    }

    /** The longer list with the same uncommitted entry object, so the graph continues its layout. */
    function appendKeepingWip(shown: HistoryEntry[], next: HistoryEntry[], repoId: string): HistoryEntry[] {
      return applyWip(shown[0]?.isWip ? [shown[0], ...next] : next, repoId);
    }

    function checkWipStatus(): void {
      const state = get();
      if (!state.repoId) return;
      const entries = applyWip(state.entries, state.repoId);
      if (entries === state.entries) return;
      const wipShown = entries.length > 0 && entries[0].isWip;
      const update: Partial<HistoryData> = { entries };
      if (!wipShown) {
        if (state.selectedCommitId === WIP_NODE_ID) update.selectedCommitId = null;
        if (state.compareBaseCommitId === WIP_NODE_ID) update.compareBaseCommitId = null;
        if (state.selectedCommitIds.includes(WIP_NODE_ID)) {
          update.selectedCommitIds = state.selectedCommitIds.filter((id) => id !== WIP_NODE_ID);
        }
      }
      set(update);
    }

    function flush(repoId: string): void {
      flushTimer = undefined;
      const batch = queued;
      queued = [];
      const state = get();
      if (state.repoId !== repoId) return;
      const real = realEntries(state.entries);
      const next = appendNewEntries(real, batch);
      if (next === real) {
        set({ loading: false });
        return;
      }
      set({ entries: appendKeepingWip(state.entries, next, repoId), loading: false, hasRealtime: true, hasMore: true });
    }

    async function loadMetadata(repoId: string, fingerprint: string | null, force: boolean): Promise<void> {
      const state = get();
      if (!force && state.repoId === repoId && state.hasHistoryMetadata && fingerprint === state.historyFingerprint) return;
      try {
        const [epoch, distribution] = await Promise.all([
          call<number>('rpc_get_repo_epoch', { repoId }),
          call<DistributionBucket[] | null>('rpc_get_commit_distribution', { repoId }),
        ]);
        if (!shows(repoId)) return;
        set({
          repoEpoch: typeof epoch === 'number' ? epoch : 0,
          commitDistribution: Array.isArray(distribution) ? distribution : [],
          historyFingerprint: fingerprint ?? get().historyFingerprint,
          hasHistoryMetadata: true,
        });
      } catch {
        // Metadata only decorates the list; its failures stay silent.
      }
    }

    async function readFingerprint(repoId: string): Promise<string | null> {
      try {
        const value = await call<unknown>('rpc_get_history_fingerprint', { repoId });
        return typeof value === 'string' ? value : null;
      } catch {
        return null;
      }
    }

    function startPoll(repoId: string): void {
      pollTimer = setInterval(async () => {
        if (!shows(repoId)) return;
        let fingerprint: string;
        try {
          fingerprint = String(await call<unknown>('rpc_get_history_fingerprint', { repoId }));
        } catch {
          if (shows(repoId) && !get().hasHistoryMetadata) void loadMetadata(repoId, null, true);
          return;
        }
        if (!shows(repoId) || fingerprint === get().historyFingerprint) return;
        set({ historyFingerprint: fingerprint });
        await Promise.all([get().refreshRefs(), loadMetadata(repoId, fingerprint, true), options.scheduler?.requestRepoRefresh(repoId, REFERENCES_MOVED)]);
      }, HISTORY_FINGERPRINT_POLL_MS);
    }

    return {
      ...EMPTY_DATA(),

      async subscribe(repoId, revision, startToken, limit) {
        const scope = scopeOf(revision);
        const pageLimit = limit ?? HISTORY_PAGE_SIZE;
        const key = [repoId, scope, startToken ?? '', pageLimit].join('\u0000');
        const snapshot = cache.get(cacheKey(repoId, scope));
        const state = get();
        if (key === liveKey && state.repoId === repoId && removeListeners) {
          set({ currentRevision: revision ?? 'ALL', error: null, loading: false, loadingMore: false });
          checkWipStatus();
          return;
        }
        stopSubscription();
        const stored = storedWorkspace(repoId);
        const sameRepo = state.repoId === repoId;
        const hadRepoOrSnapshot = sameRepo || !!snapshot;
        listingStart = startToken ?? snapshot?.startToken ?? null;
        set({
          repoId,
          currentRevision: revision ?? 'ALL',
          entries: snapshot?.entries ?? [],
          hasMore: snapshot?.hasMore ?? false,
          ...singleSelection(snapshot ? snapshot.selectedCommitId : (stored?.selectedCommitId ?? null)),
          compareBaseCommitId: snapshot ? snapshot.compareBaseCommitId : (stored?.compareBaseCommitId ?? null),
          loading: !snapshot,
          loadingMore: false,
          repoEpoch: sameRepo ? state.repoEpoch : (snapshot?.repoEpoch ?? 0),
          commitDistribution: sameRepo ? state.commitDistribution : (snapshot?.commitDistribution ?? []),
          historyFingerprint: sameRepo ? state.historyFingerprint : (snapshot?.historyFingerprint ?? null),
          hasHistoryMetadata: sameRepo ? state.hasHistoryMetadata : (snapshot?.hasHistoryMetadata ?? false),
          checkoutHint: sameRepo ? state.checkoutHint : null,
          hoveredCommitId: null,
          draggingRef: null,
          dropTargetCommitId: null,
          revealRequest: null,
          error: null,
          hasRealtime: false,
        });
        try {
          const shell = bridge();
          const removeBatch = shell.listen('history:update_batch', (payload) => {
            if (!Array.isArray(payload) || payload.length === 0) return;
            const first = payload[0] as { repo_id?: unknown } | null;
            if (first && typeof first.repo_id === 'string' && first.repo_id && first.repo_id !== repoId) return;
            for (const record of payload) queued.push(mapHistoryRecord(record));
            flushTimer ??= setTimeout(() => flush(repoId), HISTORY_FLUSH_DELAY_MS);
          });
          const removeError = shell.listen('history:error', (payload) => {
            if (shows(repoId)) set({ error: errorToText(payload), loading: false });
          });
          removeListeners = () => {
            removeBatch();
            removeError();
          };
          await call('subscribe_history', { repoId, limit: pageLimit, revision: scope, pageToken: startToken ?? undefined });
          liveKey = key;
          void readFingerprint(repoId).then((fingerprint) => {
            if (!shows(repoId)) return;
            set({ historyFingerprint: fingerprint });
            return loadMetadata(repoId, fingerprint, !hadRepoOrSnapshot);
          });
          startPoll(repoId);
          checkWipStatus();
        } catch (error) {
          if (shows(repoId)) set({ error: errorToText(error), loading: false });
        }
      },

      async refreshRefs() {
        const start = get();
        const repoId = start.repoId;
        if (!repoId) return;
        const limit = Math.max(HISTORY_PAGE_SIZE, realEntries(start.entries).length);
        try {
          const reply = await call<unknown[]>('rpc_history_fetch_page', { repoId, limit, revision: start.currentRevision });
          if (!shows(repoId)) return;
          const records = Array.isArray(reply) ? reply : [];
          const mapped = records.slice(0, HISTORY_ENTRY_LIMIT).map(mapHistoryRecord);
          const entries = applyWip(mapped, repoId);
          const listed = new Set(entries.map((entry) => entry.id));
          listingStart = null;
          set({
            entries,
            hasMore: records.length >= limit,
            selectedCommitId: start.selectedCommitId,
            compareBaseCommitId: start.compareBaseCommitId,
            selectedCommitIds: get().selectedCommitIds.filter((id) => listed.has(id)),
            loading: false,
            loadingMore: false,
            error: null,
          });
        } catch (error) {
          if (shows(repoId)) set({ error: errorToText(error), loading: false, loadingMore: false });
        }
      },

      async loadMore() {
        const state = get();
        const repoId = state.repoId;
        const real = realEntries(state.entries);
        if (!repoId || state.loadingMore || !state.hasMore || real.length === 0) return;
        set({ loadingMore: true, error: null });
        try {
          // A listing that began at the revision continues by position: starting again at the last
          // entry would list only its ancestors and lose every other branch. One that began at a
          // start token continues from its last entry.
          const pageToken = listingStart === null ? `skip:${real.length}` : real[real.length - 1].id;
          const reply = await call<unknown[]>('rpc_history_fetch_page', {
            repoId,
            pageToken,
            limit: HISTORY_PAGE_SIZE,
            revision: state.currentRevision,
          });
          if (!shows(repoId)) return;
          const records = Array.isArray(reply) ? reply : [];
          if (records.length === 0) {
            set({ hasMore: false, loadingMore: false });
            return;
          }
          const shown = get().entries;
          const next = appendNewEntries(realEntries(shown), records.map(mapHistoryRecord));
          set({ entries: appendKeepingWip(shown, next, repoId), hasMore: records.length >= HISTORY_PAGE_SIZE, loadingMore: false });
        } catch (error) {
          if (shows(repoId)) set({ error: errorToText(error), loadingMore: false });
        }
      },

      async jumpToDate(time) {
        const { repoId, currentRevision } = get();
        if (repoId) await get().subscribe(repoId, currentRevision, `ts:${time}`);
      },

      async setRevision(revision) {
        const { repoId } = get();
        if (repoId) await get().subscribe(repoId, revision);
      },

      checkWipStatus,

      clear() {
        stopSubscription();
        listingStart = null;
        set(EMPTY_DATA());
      },

      selectCommit: (id) => set(singleSelection(id)),
      toggleCommitSelection: (id) => set(toggleSelection(get(), id)),
      extendCommitSelectionTo: (id, orderedIds) => set(extendSelection(get(), id, orderedIds)),
      clearCommitSelection: () => set(singleSelection(null)),
      setCompareBase: (id) => set({ compareBaseCommitId: id }),
      clearCompareBase: () => set({ compareBaseCommitId: null }),
      setHoveredCommit: (id) => set({ hoveredCommitId: id }),
      startDragging: (ref) => set({ draggingRef: ref }),
      stopDragging: () => set({ draggingRef: null, dropTargetCommitId: null }),
      setDropTarget: (id) => set({ dropTargetCommitId: id }),
      acknowledgeRealtime: () => set({ hasRealtime: false }),

      requestRevealCommit(commitId, behavior = 'smooth') {
        const listed = get().entries.some((entry) => entry.id === commitId);
        set({
          ...(listed ? singleSelection(commitId) : {}),
          revealRequest: { nonce: ++revealNonce, behavior, commitId, refName: null, allowScopeExpand: false },
        });
      },

      requestRevealRef(refName, { commitId, behavior = 'smooth', allowScopeExpand = true } = {}) {
        const entries = get().entries;
        const byRef = findEntryByRef(entries, refName);
        const target = byRef?.id ?? (commitId && entries.some((entry) => entry.id === commitId) ? commitId : undefined);
        set({
          ...(target ? singleSelection(target) : {}),
          revealRequest: { nonce: ++revealNonce, behavior, commitId: target ?? commitId ?? null, refName, allowScopeExpand },
        });
      },

      acknowledgeRevealRequest(nonce) {
        if (get().revealRequest?.nonce === nonce) set({ revealRequest: null });
      },

      setCheckoutHint(target) {
        set({ checkoutHint: target ? { target, nonce: ++hintNonce } : null });
      },
    };
  });

  useHistory.subscribe((state, previous) => {
    const repoId = state.repoId;
    if (!repoId) return;
    const path = repoPaths.get(repoId);
    if (path) {
      const text = historyWorkspaceRecordText(readHistoryWorkspaceRecord(storage()), normalizeRepoPathKey(path), state);
      // Hovering and dragging change the store often; the record is written only when its text changes.
      if (text !== lastWrittenRecord) {
        writeHistoryWorkspaceRecord(text, storage());
        lastWrittenRecord = text;
      }
    }
    const justSwitched = repoId !== previous.repoId;
    if (justSwitched && state.entries.length === 0 && state.loading && !state.hasHistoryMetadata) return;
    cachePut(repoId, {
      entries: state.entries,
      hasMore: state.hasMore,
      selectedCommitId: state.selectedCommitId,
      compareBaseCommitId: state.compareBaseCommitId,
      currentRevision: state.currentRevision,
      repoEpoch: state.repoEpoch,
      commitDistribution: state.commitDistribution,
      historyFingerprint: state.historyFingerprint,
      hasHistoryMetadata: state.hasHistoryMetadata,
      startToken: listingStart,
    });
  });

  status?.subscribe((state, previous) => {
    if (state.repoId !== previous.repoId || state.changes !== previous.changes) useHistory.getState().checkWipStatus();
  });

  options.scheduler?.register('history', {
    showsRepository: (repoId) => useHistory.getState().repoId === repoId,
    refresh: () => useHistory.getState().refreshRefs(),
  });

  return {
    useHistory,
    rememberHistoryRepoPath(repoId, path) {
      if (path) repoPaths.set(repoId, path);
    },
    initialHistoryRevision(repoId, path) {
      const state = useHistory.getState();
      if (state.repoId === repoId) return scopeOf(state.currentRevision);
      const cached = latestRevision.get(repoId);
      if (cached) return cached;
      const key = normalizeRepoPathKey(path || repoPaths.get(repoId));
      const stored = key ? readHistoryWorkspaceRecord(storage()).workspaces[key] : undefined;
      if (stored && 'currentRevision' in stored) return typeof stored.currentRevision === 'string' ? stored.currentRevision : 'ALL';
      return 'ALL';
    },
  };
}

/** The page's history store. */
export const historyModule = createHistoryModule({
  status: useStatus,
  scheduler: refreshScheduler,
  storage: () => (typeof window === 'undefined' ? undefined : window.localStorage),
});
export const { useHistory, rememberHistoryRepoPath, initialHistoryRevision } = historyModule;
export { WIP_NODE_ID, type HistoryEntry } from './historyEntries';
