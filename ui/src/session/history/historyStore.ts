// The commit list of the active repository for one revision scope: streamed in batches, kept
// current by a fingerprint poll, paged further back on demand, with the user's selection in it.
// This module puts the store together from its parts and keeps its snapshots and stored record.
import { create } from 'zustand';
import { callCommand, pageBridge } from '../../bridge/bridge';
import { refreshScheduler } from '../../shared/refresh/scheduler';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useStatus } from '../status/statusStore';
import { createFirstEntriesGate } from './firstEntriesGate';
import { extendSelection, singleSelection, toggleSelection, windowStart, withWipEntry } from './historyEntries';
import { createHistoryJumps } from './historyJumps';
import { createHistoryListing } from './historyListing';
import { createHistoryPaging } from './historyPaging';
import { createSnapshotCache, snapshotOf } from './historySnapshots';
import { EMPTY_DATA, scopeOf, type HistoryContext, type HistoryModule, type HistoryModuleOptions, type HistoryState } from './historyState';
import { historyWorkspaceRecordText, readHistoryWorkspaceRecord, writeHistoryWorkspaceRecord } from './historyWorkspaceRecord';

export {
  HISTORY_CACHE_LIMIT,
  HISTORY_FINGERPRINT_POLL_MS,
  HISTORY_FIRST_ENTRIES_WAIT_MS,
  HISTORY_FLUSH_DELAY_MS,
  HISTORY_PAGE_SIZE,
  HISTORY_RELIST_PAGE_SIZE,
  type DistributionBucket,
  type HistoryModule,
  type HistoryModuleOptions,
  type HistoryState,
  type JumpTarget,
  type RevealBehavior,
  type RevealRequest,
  type StatusView,
} from './historyState';

export function createHistoryModule(options: HistoryModuleOptions = {}): HistoryModule {
  const call = options.call ?? (<T>(command: string, args: Record<string, unknown>) => callCommand<T>(command, args));
  const bridge = options.bridge ?? pageBridge;
  const status = options.status;
  const storage = options.storage ?? (() => undefined);

  const snapshots = createSnapshotCache();
  const repoPaths = new Map<string, string>();
  let hintNonce = 0;
  let lastWrittenRecord: string | undefined;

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
    // Each entry carries the token that continues its listing right after it (the core keeps the
    // listing's walk open between pages, so each page costs only its own entries at any depth): the
    // list goes on from its last entry, whether it came from the stream, a page or the cache.
    const context: HistoryContext = {
      get,
      set,
      call,
      shows: (repoId) => get().repoId === repoId,
      // The uncommitted entry sits on the newest commit: only a window at the listing's top shows it.
      applyWip: (entries, repoId) => withWipEntry(entries, statusHasChanges(repoId) && windowStart(entries) === 0),
      firstEntries: createFirstEntriesGate(),
    };
    const paging = createHistoryPaging(context);
    return {
      ...EMPTY_DATA(),
      ...createHistoryListing(context, { bridge, snapshots, storedWorkspace, measureListing: paging.measureListing, scheduler: options.scheduler }),
      ...paging.actions,
      ...createHistoryJumps(context, paging.pageAt),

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
      setCheckoutHint: (target) => set({ checkoutHint: target ? { target, nonce: ++hintNonce } : null }),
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
    snapshots.put(repoId, snapshotOf(state));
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
      const cached = snapshots.latestScope(repoId);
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
