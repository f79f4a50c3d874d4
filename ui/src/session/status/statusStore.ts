// The working-tree status of the active repository, kept current from the application's status
// stream. Sequence numbers belong to one subscription: every new stream starts again at 1, so a
// number carried over from an earlier subscription would make the store drop live updates.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { pageBridge, type OstrelBridge } from '../../bridge/bridge';
import { errorToText } from '../../bridge/summaries';
import { conflictWorkspaceRegistry, type ConflictWorkspaceRegistry } from '../../shared/recovery/conflictWorkspace';
import { refreshScheduler, type RefreshScheduler } from '../../shared/refresh/scheduler';
import {
  applyOverlays,
  buildDerivedStatusCollections,
  collapseToStaged,
  extractStatusChanges,
  mergeDifference,
  normalizeRelativePath,
  type ChangeRecord,
  type RemovalMode,
  type RemovalOverlay,
  type StagedOverlay,
  type StatusPayload,
} from './changeRecords';

export const STATUS_CACHE_LIMIT = 8;

interface StatusLists {
  changes: ChangeRecord[];
  changesByPath: Map<string, ChangeRecord[]>;
  stagedChanges: ChangeRecord[];
  unstagedChanges: ChangeRecord[];
  changeCount: number;
  stagedCount: number;
  unstagedCount: number;
  selectedPath: string | null;
  selectedStaged: boolean | null;
}

export interface StatusState extends StatusLists {
  repoId: string | null;
  /** Sequence number of the last accepted message of the current subscription; 0 before the first. */
  seq: number;
  error: string | null;
  subscribe(repoId: string, onHeadRef?: (headRef: string) => void): Promise<void>;
  refresh(): Promise<void>;
  clear(): void;
  select(path: string | null, staged?: boolean): void;
  setSelectedPath(path: string | null): void;
}

export interface WaitForDisappearOptions {
  preserveStaged?: boolean;
  maxAttempts?: number;
  delayMs?: number;
}

export interface StatusModule {
  useStatus: UseBoundStore<StoreApi<StatusState>>;
  fetchStatusSnapshotForRepo(repoId: string): Promise<StatusPayload>;
  fetchStatusChangesForRepo(repoId: string): Promise<ChangeRecord[]>;
  mutateStatusChangesForRepo(repoId: string, transform: (changes: ChangeRecord[]) => ChangeRecord[]): void;
  optimisticallyRemoveStatusPathsForRepo(repoId: string, paths: string[], options?: { preserveStaged?: boolean }): void;
  optimisticallySetStatusPathsStagedForRepo(repoId: string, paths: string[], staged: boolean): void;
  waitForStatusPathsToDisappearForRepo(repoId: string, paths: string[], options?: WaitForDisappearOptions): Promise<boolean>;
}

export interface StatusModuleOptions {
  bridge?: () => OstrelBridge;
  conflicts?: ConflictWorkspaceRegistry;
  scheduler?: RefreshScheduler;
  cacheLimit?: number;
}

function listsFrom(
  changes: ChangeRecord[],
  selectedPath: string | null,
  selectedStaged: boolean | null,
): StatusLists & { conflicts: ReturnType<typeof buildDerivedStatusCollections>['conflicts'] } {
  const derived = buildDerivedStatusCollections(changes, selectedPath, selectedStaged);
  return {
    changes,
    changesByPath: derived.changesByPath,
    stagedChanges: derived.stagedChanges,
    unstagedChanges: derived.unstagedChanges,
    changeCount: changes.length,
    stagedCount: derived.stagedChanges.length,
    unstagedCount: derived.unstagedChanges.length,
    selectedPath: derived.selectedPath,
    selectedStaged: derived.selectedStaged,
    conflicts: derived.conflicts,
  };
}

const EMPTY_LISTS = (): StatusLists => ({
  changes: [],
  changesByPath: new Map(),
  stagedChanges: [],
  unstagedChanges: [],
  changeCount: 0,
  stagedCount: 0,
  unstagedCount: 0,
  selectedPath: null,
  selectedStaged: null,
});

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createStatusModule(options: StatusModuleOptions = {}): StatusModule {
  const bridge = options.bridge ?? pageBridge;
  const conflicts = options.conflicts ?? conflictWorkspaceRegistry;
  const cacheLimit = options.cacheLimit ?? STATUS_CACHE_LIMIT;

  const cache = new Map<string, StatusLists>();
  const removalOverlays = new Map<string, RemovalOverlay>();
  const stagedOverlays = new Map<string, StagedOverlay>();
  let removeListeners: (() => void) | undefined;
  let subscribedRepoId: string | undefined;
  let onHead: ((headRef: string) => void) | undefined;
  let running: Promise<void> | undefined;
  let runAgain = false;
  let streamAccepted = 0;
  let conflictRepoId: string | undefined;

  function cachePut(repoId: string, lists: StatusLists): void {
    cache.delete(repoId);
    cache.set(repoId, lists);
    while (cache.size > cacheLimit) cache.delete(cache.keys().next().value as string);
  }

  function cacheTake(repoId: string): StatusLists | undefined {
    const entry = cache.get(repoId);
    if (entry) cachePut(repoId, entry);
    return entry;
  }

  function handConflicts(repoId: string, list: ReturnType<typeof listsFrom>['conflicts']): void {
    const workspace = conflicts.current();
    if (!workspace) return;
    // An empty list still goes to a workspace that showed this repository's conflicts, so it can close.
    if (list.length === 0 && conflictRepoId !== repoId) return;
    workspace.syncConflicts(repoId, list);
    conflictRepoId = list.length > 0 ? repoId : undefined;
  }

  const useStatus = create<StatusState>()((set, get) => {
    /** Replaces the list, keeping the selection where it still applies. */
    function showChanges(repoId: string, changes: ChangeRecord[], extra: Partial<StatusState> = {}): void {
      const state = get();
      const { conflicts: conflictList, ...lists } = listsFrom(changes, state.selectedPath, state.selectedStaged);
      set({ ...lists, ...extra });
      handConflicts(repoId, conflictList);
    }

    function accept(payload: StatusPayload, fromRefresh: boolean): boolean {
      const state = get();
      const seq = payload?.seq;
      if (typeof seq !== 'number' || !Number.isFinite(seq)) return false;
      const repoId = state.repoId;
      if (!repoId || payload.repoId !== repoId) return false;
      if (!fromRefresh) {
        if (subscribedRepoId !== repoId) return false;
        if (seq < state.seq || (seq === state.seq && seq !== 1)) return false;
      }
      const difference = payload.replace === false;
      const removedPaths = Array.isArray(payload.removedPaths) ? payload.removedPaths.filter((path): path is string => typeof path === 'string') : [];
      const overlaid = applyOverlays(
        { seq, records: extractStatusChanges(payload), difference, removedPaths },
        removalOverlays.get(repoId),
        stagedOverlays.get(repoId),
      );
      if (overlaid.removal) removalOverlays.set(repoId, overlaid.removal);
      else removalOverlays.delete(repoId);
      if (overlaid.staged) stagedOverlays.set(repoId, overlaid.staged);
      else stagedOverlays.delete(repoId);
      const changes = difference ? mergeDifference(state.changesByPath, overlaid.records, removedPaths) : overlaid.records;
      // A snapshot is a full list whatever its number; the stream's own count goes on from where it is.
      showChanges(repoId, changes, { seq: fromRefresh ? Math.max(state.seq, seq) : seq });
      if (typeof payload.headRef === 'string' && payload.headRef) onHead?.(payload.headRef);
      return true;
    }

    function detach(): void {
      removeListeners?.();
      removeListeners = undefined;
      subscribedRepoId = undefined;
    }

    async function runRefresh(): Promise<void> {
      do {
        runAgain = false;
        const repoId = get().repoId;
        if (!repoId) return;
        const acceptedBefore = streamAccepted;
        try {
          const reply = await fetchStatusSnapshotForRepo(repoId);
          // A stream message taken while the snapshot was on its way may be newer than it.
          if (accept(reply, true) && streamAccepted !== acceptedBefore) runAgain = true;
        } catch (error) {
          if (get().repoId === repoId) set({ error: errorToText(error) });
        }
      } while (runAgain);
    }

    function refresh(): Promise<void> {
      if (running) {
        runAgain = true;
        return running;
      }
      running = runRefresh().finally(() => {
        running = undefined;
        runAgain = false;
      });
      return running;
    }

    return {
      repoId: null,
      seq: 0,
      error: null,
      ...EMPTY_LISTS(),

      async subscribe(repoId, onHeadRef) {
        onHead = onHeadRef;
        const state = get();
        if (subscribedRepoId === repoId && removeListeners && state.repoId === repoId) {
          const stale = state.seq === 0 || state.error !== null;
          set({ error: null });
          if (stale) await refresh();
          return;
        }
        detach();
        const seeded = state.repoId === repoId ? (state as StatusLists) : cacheTake(repoId);
        set({ repoId, seq: 0, error: null, ...(seeded ? pickLists(seeded) : EMPTY_LISTS()) });
        const shell = bridge();
        const removeUpdate = shell.listen('status:update', (payload) => {
          if (accept(payload as StatusPayload, false)) streamAccepted++;
        });
        const removeError = shell.listen('status:error', (payload) => {
          if (subscribedRepoId === repoId && get().repoId === repoId) set({ error: errorToText(payload) });
        });
        removeListeners = () => {
          removeUpdate();
          removeError();
        };
        subscribedRepoId = repoId;
        await shell.invoke('subscribe_status', { repoId });
        // The application computes its differences against the list it last sent for this
        // repository, which may be older than anything shown here; a snapshot makes both agree.
        void refresh();
      },

      refresh,

      clear() {
        detach();
        onHead = undefined;
        set({ repoId: null, seq: 0, error: null, ...EMPTY_LISTS() });
      },

      select(path, staged) {
        set({ selectedPath: path, selectedStaged: path && typeof staged === 'boolean' ? staged : null });
      },

      setSelectedPath(path) {
        set({ selectedPath: path, selectedStaged: null });
      },
    };
  });

  function pickLists(lists: StatusLists): StatusLists {
    return {
      changes: lists.changes,
      changesByPath: lists.changesByPath,
      stagedChanges: lists.stagedChanges,
      unstagedChanges: lists.unstagedChanges,
      changeCount: lists.changeCount,
      stagedCount: lists.stagedCount,
      unstagedCount: lists.unstagedCount,
      selectedPath: lists.selectedPath,
      selectedStaged: lists.selectedStaged,
    };
  }

  useStatus.subscribe((state, previous) => {
    if (!state.repoId) return;
    const justSwitched = state.repoId !== previous.repoId;
    if (justSwitched && state.seq === 0 && state.changes.length === 0 && state.error === null) return;
    cachePut(state.repoId, pickLists(state));
  });

  function rederive(repoId: string, changes: ChangeRecord[]): void {
    const state = useStatus.getState();
    const { conflicts: conflictList, ...lists } = listsFrom(changes, state.selectedPath, state.selectedStaged);
    useStatus.setState(lists);
    handConflicts(repoId, conflictList);
  }

  async function fetchStatusSnapshotForRepo(repoId: string): Promise<StatusPayload> {
    return (await bridge().invoke('rpc_repo_get_status', { repoId })) as StatusPayload;
  }

  async function fetchStatusChangesForRepo(repoId: string): Promise<ChangeRecord[]> {
    return extractStatusChanges(await fetchStatusSnapshotForRepo(repoId));
  }

  function mutateStatusChangesForRepo(repoId: string, transform: (changes: ChangeRecord[]) => ChangeRecord[]): void {
    const state = useStatus.getState();
    if (state.repoId !== repoId) return;
    rederive(repoId, transform([...state.changes]));
  }

  function optimisticallyRemoveStatusPathsForRepo(repoId: string, paths: string[], { preserveStaged = false }: { preserveStaged?: boolean } = {}): void {
    const state = useStatus.getState();
    if (state.repoId !== repoId || paths.length === 0) return;
    const mode: RemovalMode = preserveStaged ? 'unstaged' : 'all';
    const existing = removalOverlays.get(repoId);
    const overlay: RemovalOverlay =
      existing && existing.seq === state.seq ? { seq: existing.seq, paths: new Map(existing.paths) } : { seq: state.seq, paths: new Map() };
    const named = new Set(paths.map(normalizeRelativePath));
    for (const path of named) {
      if (overlay.paths.get(path) !== 'all') overlay.paths.set(path, mode);
    }
    removalOverlays.set(repoId, overlay);
    rederive(
      repoId,
      state.changes.filter((record) => !(named.has(record.path) && (mode === 'all' || !record.staged))),
    );
  }

  function optimisticallySetStatusPathsStagedForRepo(repoId: string, paths: string[], staged: boolean): void {
    const state = useStatus.getState();
    if (state.repoId !== repoId || paths.length === 0) return;
    const flipped = new Map<string, boolean>();
    for (const path of paths.map(normalizeRelativePath)) {
      if (state.changesByPath.get(path)?.some((record) => record.staged !== staged)) flipped.set(path, staged);
    }
    if (flipped.size === 0) return;
    const existing = stagedOverlays.get(repoId);
    const overlay: StagedOverlay =
      existing && existing.seq === state.seq ? { seq: existing.seq, paths: new Map(existing.paths) } : { seq: state.seq, paths: new Map() };
    for (const [path, value] of flipped) overlay.paths.set(path, value);
    stagedOverlays.set(repoId, overlay);
    rederive(repoId, collapseToStaged(state.changes, flipped));
  }

  async function waitForStatusPathsToDisappearForRepo(
    repoId: string,
    paths: string[],
    { preserveStaged = false, maxAttempts = 6, delayMs = 75 }: WaitForDisappearOptions = {},
  ): Promise<boolean> {
    const wanted = new Set(paths.map(normalizeRelativePath));
    if (wanted.size === 0) return true;
    const attempts = Math.max(1, Math.floor(maxAttempts));
    const delay = Math.max(0, delayMs);
    for (let attempt = 0; attempt < attempts; attempt++) {
      let changes: ChangeRecord[];
      try {
        changes = await fetchStatusChangesForRepo(repoId);
      } catch {
        return false;
      }
      const remaining = changes.some((record) => wanted.has(record.path) && (!preserveStaged || !record.staged));
      if (!remaining) return true;
      if (attempt + 1 < attempts) await pause(delay);
    }
    return false;
  }

  options.scheduler?.register('status', {
    showsRepository: (repoId) => useStatus.getState().repoId === repoId,
    refresh: () => useStatus.getState().refresh(),
  });

  return {
    useStatus,
    fetchStatusSnapshotForRepo,
    fetchStatusChangesForRepo,
    mutateStatusChangesForRepo,
    optimisticallyRemoveStatusPathsForRepo,
    optimisticallySetStatusPathsStagedForRepo,
    waitForStatusPathsToDisappearForRepo,
  };
}

/** The page's status store and its module functions. */
export const statusModule = createStatusModule({ scheduler: refreshScheduler });
export const {
  useStatus,
  fetchStatusSnapshotForRepo,
  fetchStatusChangesForRepo,
  mutateStatusChangesForRepo,
  optimisticallyRemoveStatusPathsForRepo,
  optimisticallySetStatusPathsStagedForRepo,
  waitForStatusPathsToDisappearForRepo,
} = statusModule;
export { buildDerivedStatusCollections, extractStatusChanges, mapStatusChangeRecord, normalizeRelativePath } from './changeRecords';
export type { ChangeRecord, StatusPayload } from './changeRecords';
