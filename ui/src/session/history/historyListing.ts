// The listing of the shown repository and scope: the subscription that streams its first entries,
// the fingerprint poll that lists it again when a reference moves, the decorating metadata (epoch,
// commit distribution) and the uncommitted entry on top.
import type { OstrelBridge } from '../../bridge/bridge';
import { errorToText } from '../../bridge/summaries';
import type { RefreshScheduler } from '../../shared/refresh/scheduler';
import {
  appendNewEntries,
  HISTORY_ENTRY_LIMIT,
  LISTING_CHANGED_TEXT,
  mapHistoryRecord,
  pageAtPosition,
  pageTokenAfter,
  realEntries,
  singleSelection,
  windowStart,
  type HistoryEntry,
} from './historyEntries';
import { choicesWithoutWip, relistDepth, showsWip, sizeAtEnd } from './historyPlaces';
import type { SnapshotCache } from './historySnapshots';
import {
  EMPTY_DATA,
  HISTORY_FINGERPRINT_POLL_MS,
  HISTORY_FLUSH_DELAY_MS,
  HISTORY_PAGE_SIZE,
  HISTORY_RELIST_PAGE_SIZE,
  scopeOf,
  type DistributionBucket,
  type HistoryContext,
  type HistoryData,
  type HistoryState,
} from './historyState';
import type { StoredHistoryWorkspace } from './historyWorkspaceRecord';

// The fingerprint covers every reference and HEAD: when it moves, a branch, tag or stash was made,
// moved or removed (perhaps by git outside), so the stores listing them are stale too.
const REFERENCES_MOVED = { branches: true, tags: true, sync: true, stashes: true, reflog: true } as const;

export interface ListingParts {
  bridge: () => OstrelBridge;
  snapshots: SnapshotCache;
  storedWorkspace(repoId: string): StoredHistoryWorkspace | undefined;
  measureListing(repoId: string): Promise<void>;
  scheduler?: RefreshScheduler;
}

type ListingActions = Pick<HistoryState, 'subscribe' | 'refreshRefs' | 'setRevision' | 'checkWipStatus' | 'clear'>;

export function createHistoryListing(context: HistoryContext, parts: ListingParts): ListingActions {
  const { get, set, call, shows } = context;
  let removeListeners: (() => void) | undefined;
  let liveKey: string | undefined;
  let pollTimer: ReturnType<typeof setInterval> | undefined;
  let flushTimer: ReturnType<typeof setTimeout> | undefined;
  let queued: HistoryEntry[] = [];
  // The repository whose listing's size is read once its first entries are here.
  let toMeasure: string | undefined;

  function stopSubscription(): void {
    removeListeners?.();
    removeListeners = undefined;
    liveKey = undefined;
    if (pollTimer !== undefined) clearInterval(pollTimer);
    pollTimer = undefined;
    if (flushTimer !== undefined) clearTimeout(flushTimer);
    flushTimer = undefined;
    queued = [];
    context.firstEntries.settle();
  }

  function checkWipStatus(): void {
    const state = get();
    if (!state.repoId) return;
    const entries = context.applyWip(state.entries, state.repoId);
    if (entries === state.entries) return;
    set({ entries, ...(showsWip(entries) ? {} : choicesWithoutWip(state)) });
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
      context.firstEntries.settle();
      return;
    }
    const next = appendNewEntries(real, batch);
    if (next === real) {
      set({ loading: false });
    } else {
      // The same uncommitted entry object, so the graph continues its layout.
      const shown = state.entries;
      set({ entries: context.applyWip(shown[0]?.isWip ? [shown[0], ...next] : next, repoId), loading: false, hasRealtime: true, hasMore: true });
    }
    if (toMeasure === repoId) {
      toMeasure = undefined;
      void parts.measureListing(repoId);
    }
    context.firstEntries.settle();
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
      await Promise.all([get().refreshRefs(), loadMetadata(repoId, fingerprint, true), parts.scheduler?.requestRepoRefresh(repoId, REFERENCES_MOVED)]);
    }, HISTORY_FINGERPRINT_POLL_MS);
  }

  /** The state a new subscription starts from: the scope's snapshot, else the stored workspace. */
  function startingState(repoId: string, revision: string | null | undefined, startToken: string | null | undefined): Partial<HistoryData> {
    const scope = scopeOf(revision);
    const snapshot = parts.snapshots.get(repoId, scope);
    const stored = parts.storedWorkspace(repoId);
    const state = get();
    const sameRepo = state.repoId === repoId;
    return {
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
    };
  }

  function listen(repoId: string): void {
    const shell = parts.bridge();
    const removeBatch = shell.listen('history:update_batch', (payload) => {
      if (!Array.isArray(payload) || payload.length === 0) return;
      const first = payload[0] as { repo_id?: unknown } | null;
      if (first && typeof first.repo_id === 'string' && first.repo_id && first.repo_id !== repoId) return;
      for (const record of payload) queued.push(mapHistoryRecord(record));
      flushTimer ??= setTimeout(() => flush(repoId), HISTORY_FLUSH_DELAY_MS);
    });
    const removeError = shell.listen('history:error', (payload) => {
      if (shows(repoId)) set({ error: errorToText(payload), loading: false });
      context.firstEntries.settle();
    });
    removeListeners = () => {
      removeBatch();
      removeError();
    };
  }

  /** The listing read again from the top (or from its window's place), as deep as it was shown. */
  async function relist(
    repoId: string,
    revision: string | null,
    from: number,
    wanted: number,
  ): Promise<{ records: HistoryEntry[]; token?: string; ended: boolean } | null> {
    for (let attempt = 0; ; attempt += 1) {
      try {
        let records: HistoryEntry[] = [];
        let token = from > 0 ? pageAtPosition(from) : undefined;
        let ended = false;
        // A page of at most the core's limit at a time; each page goes on from the token of the one before.
        while (records.length < wanted) {
          const limit = Math.min(HISTORY_RELIST_PAGE_SIZE, wanted - records.length);
          const reply = await call<unknown[]>('rpc_history_fetch_page', { repoId, limit, revision, pageToken: token });
          if (!shows(repoId)) return null;
          const page = Array.isArray(reply) ? reply.map(mapHistoryRecord) : [];
          records = records.concat(page);
          token = pageTokenAfter(page);
          if (page.length < limit || !token) {
            ended = page.length < limit;
            break;
          }
        }
        return { records, token, ended };
      } catch (error) {
        // The references moved while the listing was read: once more from the top.
        if (attempt > 0 || !errorToText(error).includes(LISTING_CHANGED_TEXT)) throw error;
      }
    }
  }

  return {
    async subscribe(repoId, revision, startToken, limit) {
      const scope = scopeOf(revision);
      const pageLimit = limit ?? HISTORY_PAGE_SIZE;
      const key = [repoId, scope, startToken ?? '', pageLimit].join('\u0000');
      const state = get();
      if (key === liveKey && state.repoId === repoId && removeListeners) {
        set({ currentRevision: revision ?? 'ALL', error: null, loading: false, loadingMore: false });
        checkWipStatus();
        return;
      }
      stopSubscription();
      const hadRepoOrSnapshot = state.repoId === repoId || !!parts.snapshots.get(repoId, scope);
      toMeasure = startToken ? undefined : repoId;
      context.firstEntries.open();
      set(startingState(repoId, revision, startToken));
      try {
        listen(repoId);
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
        context.firstEntries.settle();
      }
    },

    async refreshRefs() {
      const start = get();
      const repoId = start.repoId;
      if (!repoId) return;
      try {
        // A window further down the listing is read again at its place.
        const read = await relist(repoId, start.currentRevision, windowStart(start.entries), relistDepth(realEntries(start.entries).length));
        if (!read) return;
        const { records, token, ended } = read;
        const entries = context.applyWip(records.slice(0, HISTORY_ENTRY_LIMIT), repoId);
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
        if (!ended) void parts.measureListing(repoId);
      } catch (error) {
        if (shows(repoId)) set({ error: errorToText(error), loading: false, loadingMore: false });
      }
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
  };
}
