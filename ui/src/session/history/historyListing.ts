// The listing of the shown repository and scope: the subscription that streams its first entries,
// the fingerprint poll that lists it again when a reference moves, the decorating metadata (epoch,
// commit distribution) and the uncommitted entry on top.
import type { OstrelBridge } from '../../bridge/bridge';
import { errorToText } from '../../bridge/summaries';
import type { RefreshScheduler } from '../../shared/refresh/scheduler';
import { HISTORY_ENTRY_LIMIT, realEntries, windowStart } from './historyEntries';
import { createHistoryMetadata } from './historyMetadata';
import { choicesWithoutWip, relistDepth, showsWip, sizeAtEnd } from './historyPlaces';
import { relistHistory } from './historyRelist';
import type { SnapshotCache } from './historySnapshots';
import { historyStartingState } from './historyStartingState';
import { EMPTY_DATA, HISTORY_METADATA_AFTER_MS, HISTORY_PAGE_SIZE, scopeOf, type HistoryContext, type HistoryState } from './historyState';
import { createHistoryStream } from './historyStream';
import type { StoredHistoryWorkspace } from './historyWorkspaceRecord';

export interface ListingParts {
  bridge: () => OstrelBridge;
  snapshots: SnapshotCache;
  storedWorkspace(repoId: string): StoredHistoryWorkspace | undefined;
  measureListing(repoId: string): Promise<void>;
  scheduler?: RefreshScheduler;
}

type ListingActions = Pick<HistoryState, 'subscribe' | 'fingerprintTaken' | 'firstEntriesShown' | 'refreshRefs' | 'setRevision' | 'checkWipStatus' | 'clear'>;

export function createHistoryListing(context: HistoryContext, parts: ListingParts): ListingActions {
  const { get, set, call, shows } = context;
  const stream = createHistoryStream(context, parts);
  const metadata = createHistoryMetadata(context, parts.scheduler);
  let liveKey: string | undefined;
  let baseline: { repoId: string; read: Promise<string | null> } | undefined;

  function stopSubscription(): void {
    stream.stop();
    liveKey = undefined;
    metadata.stopPoll();
    stream.dropQueued();
    context.firstEntries.settle();
  }

  function checkWipStatus(): void {
    const state = get();
    if (!state.repoId) return;
    const entries = context.applyWip(state.entries, state.repoId);
    if (entries === state.entries) return;
    set({ entries, ...(showsWip(entries) ? {} : choicesWithoutWip(state)) });
  }

  /** The state a new subscription starts from: the scope's snapshot, else the stored workspace. */
  function startingState(repoId: string, revision: string | null | undefined, startToken: string | null | undefined) {
    const snapshot = parts.snapshots.get(repoId, scopeOf(revision));
    const stored = parts.storedWorkspace(repoId);
    return historyStartingState(get(), snapshot, stored, repoId, revision, startToken);
  }

  return {
    async subscribe(repoId, revision, startToken, limit) {
      const scope = scopeOf(revision);
      const pageLimit = limit ?? HISTORY_PAGE_SIZE;
      const key = [repoId, scope, startToken ?? '', pageLimit].join('\u0000');
      const state = get();
      if (key === liveKey && state.repoId === repoId && stream.listening()) {
        set({ currentRevision: revision ?? 'ALL', error: null, loading: false, loadingMore: false });
        checkWipStatus();
        return;
      }
      stopSubscription();
      const hadRepoOrSnapshot = state.repoId === repoId || !!parts.snapshots.get(repoId, scope);
      stream.measureOnFirstEntries(startToken ? undefined : repoId);
      context.firstEntries.open();
      set(startingState(repoId, revision, startToken));
      // The fingerprint the poll compares against is read before the listing and the reference
      // lists: one read after them would already hold a branch made meanwhile, and the poll would
      // never see it move.
      const read = metadata.readFingerprint(repoId);
      const mine = { repoId, read };
      baseline = mine;
      void read.then((fingerprint) => {
        if (baseline === mine && shows(repoId) && fingerprint !== null) set({ historyFingerprint: fingerprint });
      });
      try {
        stream.listen(repoId, pageLimit);
        await call('subscribe_history', { repoId, limit: pageLimit, revision: scope, pageToken: startToken ?? undefined });
        liveKey = key;
        // The first rows come first: the metadata (a walk of the whole history in the core) is
        // read once they are here, or after a short wait at most.
        void context.firstEntries
          .wait(HISTORY_METADATA_AFTER_MS)
          .then(() => read)
          .then((fingerprint) => {
            if (!shows(repoId)) return;
            return metadata.loadMetadata(repoId, fingerprint, !hadRepoOrSnapshot);
          });
        // The poll compares against the fingerprint read first, so it starts once that is here.
        void read.then(() => {
          if (baseline === mine && liveKey === key) metadata.startPoll(repoId);
        });
        checkWipStatus();
      } catch (error) {
        if (shows(repoId)) set({ error: errorToText(error), loading: false });
        context.firstEntries.settle();
      }
    },

    async fingerprintTaken(repoId) {
      if (baseline?.repoId === repoId) await baseline.read;
    },

    async firstEntriesShown(repoId, ms) {
      if (shows(repoId)) await context.firstEntries.wait(ms);
    },

    async refreshRefs() {
      const start = get();
      const repoId = start.repoId;
      if (!repoId) return;
      try {
        // A window further down the listing is read again at its place.
        const read = await relistHistory(context, repoId, start.currentRevision, windowStart(start.entries), relistDepth(realEntries(start.entries).length));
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
