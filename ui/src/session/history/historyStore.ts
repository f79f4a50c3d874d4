// The commit list of the active repository for one revision scope: streamed in batches, kept
// current by a fingerprint poll, paged further back on demand, with the user's selection in it.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { callCommand, pageBridge, type OstrelBridge } from '../../bridge/bridge';
import { errorToText } from '../../bridge/summaries';
import { refreshScheduler, type RefreshScheduler } from '../../shared/refresh/scheduler';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useStatus } from '../status/statusStore';
import {
  appendNewEntries,
  appendToWindow,
  PAGE_AT_END,
  pageAtCommit,
  pageAtPosition,
  pageAtTime,
  placePage,
  prependToWindow,
  windowStart,
  extendSelection,
  findEntryByRef,
  HISTORY_ENTRY_LIMIT,
  LISTING_CHANGED_TEXT,
  mapHistoryRecord,
  pageTokenAfter,
  realEntries,
  singleSelection,
  toggleSelection,
  WIP_NODE_ID,
  withWipEntry,
  type HistoryEntry,
} from './historyEntries';
import { historyWorkspaceRecordText, readHistoryWorkspaceRecord, writeHistoryWorkspaceRecord } from './historyWorkspaceRecord';

export const HISTORY_FLUSH_DELAY_MS = 50;
export const HISTORY_FINGERPRINT_POLL_MS = 2000;
export const HISTORY_PAGE_SIZE = 100;
export const HISTORY_CACHE_LIMIT = 8;
/** How long a page asked for before a new listing's first entries waits for them. */
export const HISTORY_FIRST_ENTRIES_WAIT_MS = 10_000;
/** The most entries one page request asks for (the core's own limit). */
export const HISTORY_RELIST_PAGE_SIZE = 1000;
/** The core's failure of a page at a commit its listing does not hold. */
export const COMMIT_NOT_IN_LISTING_TEXT = 'Commit is not in this history listing';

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
  /** The listing holds no such commit: the jump to it found none. */
  missing?: boolean;
}

/** Where a jump lands: a commit, the first commit made at or before a time (seconds), or an end of the listing. */
export type JumpTarget = { commitId: string } | { time: number } | { edge: 'start' | 'end' };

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
  /** How many entries the whole listing holds, once the core said so: the list's scroll extent. */
  listingSize: number | null;
}

export interface HistoryState extends HistoryData {
  subscribe(repoId: string, revision?: string | null, startToken?: string | null, limit?: number): Promise<void>;
  refreshRefs(): Promise<void>;
  /** The next page, of `limit` entries (the store's page size by default). */
  loadMore(limit?: number): Promise<void>;
  /**
   * Pages on until the listing holds the commit (`commitId`), reaches back to a time (`time`, in
   * milliseconds, the entries' unit) or, with neither, until its end: what a jump to a commit, a
   * date or the end needs before it can land. True when that was reached.
   */
  loadThrough(target: { commitId?: string; time?: number }): Promise<boolean>;
  /** The page right above the shown window, when it does not begin at the newest entry. */
  loadEarlier(limit?: number): Promise<void>;
  /**
   * Shows the entries around a place of the listing (0 is the newest) that the window does not
   * hold, without selecting any: where a dragged scrollbar lets go. Only the latest place asked
   * for lands; an answer for a place left meanwhile is dropped, not shown and asked for again.
   */
  loadAt(position: number): Promise<void>;
  /**
   * Shows the entries around a place of the listing, at any depth, and selects the commit there
   * (asking the list to scroll it into view): what End, Home, a date and a search result land on.
   * The id of the commit landed on, or null when the listing holds no such place.
   */
  jumpTo(target: JumpTarget): Promise<string | null>;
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
  listingSize: null,
});

export function createHistoryModule(options: HistoryModuleOptions = {}): HistoryModule {
  const call = options.call ?? (<T>(command: string, args: Record<string, unknown>) => callCommand<T>(command, args));
  const bridge = options.bridge ?? pageBridge;
  const status = options.status;
  const storage = options.storage ?? (() => undefined);

  const cache = new Map<string, Snapshot>();
  const latestRevision = new Map<string, string>();
  const repoPaths = new Map<string, string>();
  let removeListeners: (() => void) | undefined;
  let liveKey: string | undefined;
  // Each entry carries the token that continues its listing right after it (the core keeps the
  // listing's walk open between pages, so each page costs only its own entries at any depth): the
  // list goes on from its last entry, whether it came from the stream, a page or the cache.
  // Settled once the subscription's first entries arrived (or it failed, or ended): a page asked
  // for before then goes on from them instead of finding nothing to go on from.
  let firstEntries: { promise: Promise<void>; settle: () => void } | undefined;
  let pollTimer: ReturnType<typeof setInterval> | undefined;
  let flushTimer: ReturnType<typeof setTimeout> | undefined;
  let queued: HistoryEntry[] = [];
  let revealNonce = 0;
  // The repository whose listing's size is read once its first entries are here.
  let toMeasure: string | undefined;
  // Counts the places asked for by loadAt: only the latest one's page lands.
  let placeAsked = 0;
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
      settleFirstEntries();
    }

    function settleFirstEntries(): void {
      firstEntries?.settle();
      firstEntries = undefined;
    }

    function applyWip(entries: HistoryEntry[], repoId: string): HistoryEntry[] {
      // The uncommitted entry sits on the newest commit: only a window at the listing's top shows it.
      return withWipEntry(entries, statusHasChanges(repoId) && windowStart(entries) === 0);
    }

    // Pages asked for at a place, by token: a second ask for the same page waits for the first.
    const placedPages = new Map<string, Promise<HistoryEntry[]>>();
    function pageAt(repoId: string, revision: string | null, pageToken: string, limit: number): Promise<HistoryEntry[]> {
      const key = [repoId, revision ?? '', pageToken, limit].join('\u0000');
      const known = placedPages.get(key);
      if (known) return known;
      const page = call<unknown[]>('rpc_history_fetch_page', { repoId, pageToken, limit, revision }).then((reply) =>
        Array.isArray(reply) ? reply.map(mapHistoryRecord) : [],
      );
      placedPages.set(key, page);
      const forget = () => placedPages.delete(key);
      page.then(forget, forget);
      return page;
    }

    /**
     * The entry a jump lands on within the real entries, if they hold it. A page the core read at
     * the target's place holds it: the first entry made at or before the time, else the listing's last.
     */
    function landing(real: HistoryEntry[], target: JumpTarget, atEnd: boolean, readAtPlace = false): HistoryEntry | undefined {
      if ('commitId' in target) return real.find((entry) => entry.id === target.commitId);
      if ('time' in target) {
        const found = real.find((entry) => entry.timestamp <= target.time * 1000);
        if (readAtPlace) return found ?? real.at(-1);
        // Held only when the window shows where the listing passes the time (or reaches its end).
        if (found && (found !== real[0] || windowStart(real) === 0)) return found;
        return atEnd && real.length > 0 ? real[real.length - 1] : undefined;
      }
      if (target.edge === 'start') return windowStart(real) === 0 ? real[0] : undefined;
      return atEnd ? real[real.length - 1] : undefined;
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
      // The stream brings the listing's top; a window moved down the listing does not go on from there.
      if (windowStart(real) > 0) {
        set({ loading: false });
        settleFirstEntries();
        return;
      }
      const next = appendNewEntries(real, batch);
      if (next === real) {
        set({ loading: false });
      } else {
        set({ entries: appendKeepingWip(state.entries, next, repoId), loading: false, hasRealtime: true, hasMore: true });
      }
      if (toMeasure === repoId) {
        toMeasure = undefined;
        void measureListing(repoId);
      }
      settleFirstEntries();
    }

    /**
     * The listing's size, from its last entry's place: one entry at the end, which the core reads
     * from the listing it keeps for jumps. The list's scroll extent stands for the whole listing.
     */
    async function measureListing(repoId: string): Promise<void> {
      const revision = get().currentRevision;
      try {
        const last = await pageAt(repoId, revision, PAGE_AT_END, 1);
        if (!shows(repoId) || get().currentRevision !== revision) return;
        const size = last.length === 0 ? 0 : (last[0].position ?? -1) + 1;
        if (size > 0 || last.length === 0) set({ listingSize: size });
      } catch {
        // Without a size the list scrolls over what it holds, as it pages on.
      }
    }

    /** The size a page tells when it ends the listing (shorter than asked, or the last one). */
    function sizeAtEnd(page: HistoryEntry[]): Partial<HistoryData> {
      const end = page.at(-1)?.position;
      return end === undefined ? {} : { listingSize: end + 1 };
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

    // The page being fetched: a second caller (a jump while the list reads ahead) waits for it
    // instead of returning at once, which would leave a loop that waits for pages spinning.
    let pageInFlight: Promise<void> | null = null;
    function nextPage(limit: number): Promise<void> {
      if (pageInFlight && get().loadingMore) return pageInFlight;
      const page = fetchNextPage(limit);
      pageInFlight = page;
      const settle = () => {
        if (pageInFlight === page) pageInFlight = null;
      };
      page.then(settle, settle);
      return page;
    }

    async function fetchNextPage(limit: number): Promise<void> {
      let state = get();
      const repoId = state.repoId;
      if (!repoId || state.loadingMore) return;
      // Asked for before the subscription's first entries arrived (a jump right after a new
      // listing began): go on from them once they are here.
      if (realEntries(state.entries).length === 0 && state.loading && firstEntries) {
        // A listing without entries sends none and no end either: the wait is bounded.
        let timer: ReturnType<typeof setTimeout> | undefined;
        await Promise.race([firstEntries.promise, new Promise<void>((resolve) => (timer = setTimeout(resolve, HISTORY_FIRST_ENTRIES_WAIT_MS)))]);
        clearTimeout(timer);
        state = get();
        if (!shows(repoId) || state.loadingMore) return;
      }
      if (!state.hasMore) return;
      const pageToken = pageTokenAfter(state.entries);
      if (!pageToken) {
        if (realEntries(state.entries).length > 0) set({ hasMore: false });
        return;
      }
      set({ loadingMore: true, error: null });
      try {
        // The listing goes on where its last shown entry stands, in every scope and from any start.
        const reply = await call<unknown[]>('rpc_history_fetch_page', {
          repoId,
          pageToken,
          limit,
          revision: state.currentRevision,
        });
        // Listed again or grown meanwhile (a refresh, another scope, the stream): this page goes on
        // from a place that is no longer the end of the list.
        if (!shows(repoId) || pageTokenAfter(get().entries) !== pageToken) {
          if (shows(repoId)) set({ loadingMore: false });
          return;
        }
        const records = Array.isArray(reply) ? reply.map(mapHistoryRecord) : [];
        if (records.length === 0) {
          set({ hasMore: false, loadingMore: false, ...sizeAtEnd(realEntries(get().entries)) });
          return;
        }
        const shown = get().entries;
        // Past the entry limit the window moves on: its top goes, never the page just read.
        const next = appendToWindow(realEntries(shown), records).entries;
        const more = records.length >= limit && !!pageTokenAfter(records);
        set({
          entries: appendKeepingWip(shown, next, repoId),
          hasMore: more,
          loadingMore: false,
          ...(more ? {} : sizeAtEnd(records)),
        });
      } catch (error) {
        if (!shows(repoId)) return;
        const text = errorToText(error);
        if (text.includes(LISTING_CHANGED_TEXT)) {
          // The references moved and the listing's place is gone: list it again, as deep as shown.
          set({ loadingMore: false });
          await get().refreshRefs();
          return;
        }
        set({ error: text, loadingMore: false });
      }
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
        let settle = () => {};
        toMeasure = startToken ? undefined : repoId;
        firstEntries = { promise: new Promise<void>((resolve) => (settle = resolve)), settle: () => settle() };
        set({
          repoId,
          currentRevision: revision ?? 'ALL',
          // A listing from a start (a date, a commit) is another listing than the scope's cached one.
          entries: startToken ? [] : (snapshot?.entries ?? []),
          hasMore: startToken ? false : (snapshot?.hasMore ?? false),
          ...singleSelection(snapshot ? snapshot.selectedCommitId : (stored?.selectedCommitId ?? null)),
          compareBaseCommitId: snapshot ? snapshot.compareBaseCommitId : (stored?.compareBaseCommitId ?? null),
          loading: !snapshot || !!startToken,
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
          listingSize: sameRepo && scope === scopeOf(state.currentRevision) && !startToken ? state.listingSize : null,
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
            settleFirstEntries();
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
          settleFirstEntries();
        }
      },

      async refreshRefs() {
        const start = get();
        const repoId = start.repoId;
        if (!repoId) return;
        // The listing again from the top, as deep as it was shown, a page of at most the core's limit
        // at a time; each page goes on from the token of the one before.
        const wanted = Math.min(HISTORY_ENTRY_LIMIT, Math.max(HISTORY_PAGE_SIZE, realEntries(start.entries).length));
        // A window further down the listing is read again at its place.
        const from = windowStart(start.entries);
        try {
          let records: HistoryEntry[] = [];
          let token: string | undefined;
          let ended = false;
          for (let attempt = 0; ; attempt += 1) {
            try {
              records = [];
              token = from > 0 ? pageAtPosition(from) : undefined;
              ended = false;
              while (records.length < wanted) {
                const limit = Math.min(HISTORY_RELIST_PAGE_SIZE, wanted - records.length);
                const reply = await call<unknown[]>('rpc_history_fetch_page', { repoId, limit, revision: start.currentRevision, pageToken: token });
                if (!shows(repoId)) return;
                const page = Array.isArray(reply) ? reply.map(mapHistoryRecord) : [];
                records = records.concat(page);
                token = pageTokenAfter(page);
                if (page.length < limit || !token) {
                  ended = page.length < limit;
                  break;
                }
              }
              break;
            } catch (error) {
              // The references moved while the listing was read: once more from the top.
              if (attempt > 0 || !errorToText(error).includes(LISTING_CHANGED_TEXT)) throw error;
            }
          }
          const entries = applyWip(records.slice(0, HISTORY_ENTRY_LIMIT), repoId);
          const listed = new Set(entries.map((entry) => entry.id));
          // The selection and comparison stay as they are now: a choice made while the listing was
          // read is the user's latest.
          set({
            entries,
            hasMore: !ended && !!token,
            selectedCommitIds: get().selectedCommitIds.filter((id) => listed.has(id)),
            loading: false,
            loadingMore: false,
            error: null,
            ...(ended ? sizeAtEnd(records) : {}),
          });
          // The references moved: the listing may have grown or shrunk below what was read.
          if (!ended) void measureListing(repoId);
        } catch (error) {
          if (shows(repoId)) set({ error: errorToText(error), loading: false, loadingMore: false });
        }
      },

      loadMore: (limit) => nextPage(Math.min(HISTORY_RELIST_PAGE_SIZE, Math.max(1, limit ?? HISTORY_PAGE_SIZE))),

      async loadThrough(target) {
        const repoId = get().repoId;
        if (!repoId) return false;
        const reached = () => {
          const real = realEntries(get().entries);
          if (target.commitId) return real.some((entry) => entry.id === target.commitId);
          if (target.time !== undefined) return real.length > 0 && real[real.length - 1].timestamp <= target.time;
          return !get().hasMore;
        };
        // Pages of the core's largest size: a jump deep into a long history takes few of them.
        while (!reached()) {
          const before = get();
          const count = realEntries(before.entries).length;
          if (!shows(repoId) || (!before.hasMore && !before.loading) || count >= HISTORY_ENTRY_LIMIT) break;
          await nextPage(HISTORY_RELIST_PAGE_SIZE);
          const after = get();
          if (!shows(repoId) || after.error || (realEntries(after.entries).length === count && after.hasMore && !after.loadingMore)) break;
          // Nothing came yet and a page is still on its way: give it time to land.
          if (realEntries(after.entries).length === count) await new Promise((resolve) => setTimeout(resolve, 20));
        }
        return shows(repoId) && reached();
      },

      async loadEarlier(limit = HISTORY_RELIST_PAGE_SIZE) {
        const state = get();
        const repoId = state.repoId;
        const start = windowStart(state.entries);
        if (!repoId || start === 0 || state.loadingMore) return;
        const from = Math.max(0, start - Math.min(HISTORY_RELIST_PAGE_SIZE, Math.max(1, limit)));
        set({ loadingMore: true, error: null });
        try {
          const page = await pageAt(repoId, state.currentRevision, pageAtPosition(from), start - from);
          if (!shows(repoId)) return;
          const shown = get().entries;
          // Moved meanwhile (a jump, a refresh): this page no longer ends where the window begins.
          if (windowStart(shown) !== start) {
            set({ loadingMore: false });
            return;
          }
          const next = prependToWindow(realEntries(shown), page);
          set({ entries: applyWip(next.entries, repoId), hasMore: get().hasMore || next.droppedBottom, loadingMore: false });
        } catch (error) {
          if (shows(repoId)) set({ error: errorToText(error), loadingMore: false });
        }
      },

      async loadAt(position) {
        const state = get();
        const repoId = state.repoId;
        const real = realEntries(state.entries);
        const start = windowStart(real);
        if (!repoId || position < 0 || (position >= start && position < start + real.length)) return;
        // Pages at whole multiples of their size: asked again for a place, the same page is asked.
        const from = Math.floor(position / HISTORY_RELIST_PAGE_SIZE) * HISTORY_RELIST_PAGE_SIZE;
        // The window holds that page's start but not the place: the place lies past the listing's end.
        if (from >= start && from < start + real.length && !state.hasMore) return;
        const asked = ++placeAsked;
        let page: HistoryEntry[];
        try {
          page = await pageAt(repoId, state.currentRevision, pageAtPosition(from), HISTORY_RELIST_PAGE_SIZE);
        } catch (error) {
          if (shows(repoId) && asked === placeAsked) set({ error: errorToText(error) });
          return;
        }
        if (!shows(repoId) || asked !== placeAsked || page.length === 0) return;
        const now = get();
        const placed = placePage(realEntries(now.entries), page);
        const size = now.listingSize;
        const pageEnds = page.length < HISTORY_RELIST_PAGE_SIZE || (size !== null && (page.at(-1)?.position ?? -1) + 1 >= size);
        const tailIsPage = !placed.joined || placed.entries.at(-1) === page.at(-1);
        const hasMore = tailIsPage ? !pageEnds && !!page.at(-1)?.pageToken : now.hasMore || placed.droppedBottom;
        set({ entries: applyWip(placed.entries, repoId), hasMore, loading: false, error: null, ...(pageEnds ? sizeAtEnd(page) : {}) });
      },

      async jumpTo(target) {
        const state = get();
        const repoId = state.repoId;
        if (!repoId) return null;
        // A jump's place wins over a scrolled-to place still on its way.
        placeAsked += 1;
        const reveal = (id: string) =>
          set({ ...singleSelection(id), revealRequest: { nonce: ++revealNonce, behavior: 'auto', commitId: id, refName: null, allowScopeExpand: false } });
        const held = landing(realEntries(state.entries), target, !state.hasMore && !state.loading);
        if (held) {
          reveal(held.id);
          return held.id;
        }
        const token =
          'commitId' in target
            ? pageAtCommit(target.commitId)
            : 'time' in target
              ? pageAtTime(target.time)
              : target.edge === 'end'
                ? PAGE_AT_END
                : pageAtPosition(0);
        let page: HistoryEntry[];
        try {
          page = await pageAt(repoId, state.currentRevision, token, HISTORY_RELIST_PAGE_SIZE);
        } catch (error) {
          const text = errorToText(error);
          // A commit the listing does not hold is no failure of the history: the jump finds nothing.
          if (shows(repoId) && !text.includes(COMMIT_NOT_IN_LISTING_TEXT)) set({ error: text });
          return null;
        }
        if (!shows(repoId) || page.length === 0) return null;
        const now = get();
        const placed = placePage(realEntries(now.entries), page);
        // The listing's last page ends it: nothing follows.
        const pageEnds = token === PAGE_AT_END || page.length < HISTORY_RELIST_PAGE_SIZE;
        const tailIsPage = !placed.joined || placed.entries.at(-1) === page.at(-1);
        const hasMore = tailIsPage ? !pageEnds && !!page.at(-1)?.pageToken : now.hasMore || placed.droppedBottom;
        set({ entries: applyWip(placed.entries, repoId), hasMore, loading: false, loadingMore: false, error: null, ...(pageEnds ? sizeAtEnd(page) : {}) });
        const landed = landing(page, target, pageEnds, true);
        if (!landed) return null;
        reveal(landed.id);
        return landed.id;
      },

      async jumpToDate(time) {
        await get().jumpTo({ time: Number(time) });
      },

      async setRevision(revision) {
        const { repoId } = get();
        if (repoId) await get().subscribe(repoId, revision);
      },

      checkWipStatus,

      clear() {
        stopSubscription();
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
        const nonce = ++revealNonce;
        set({
          ...(listed ? singleSelection(commitId) : {}),
          revealRequest: { nonce, behavior, commitId, refName: null, allowScopeExpand: false },
        });
        // A commit beyond the shown window (a search result, at any depth): the entries around it
        // are read at its place and it is selected; the request stays for the list to land on it.
        if (!listed)
          void get()
            .jumpTo({ commitId })
            .then((found) => {
              const request = get().revealRequest;
              if (request?.nonce !== nonce) return;
              set(found ? singleSelection(commitId) : { revealRequest: { ...request, missing: true } });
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
