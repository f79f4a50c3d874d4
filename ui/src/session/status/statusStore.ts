// The working-tree status of the active repository, kept current from the application's status
// stream. Sequence numbers belong to one subscription: every new stream starts again at 1, so a
// number carried over from an earlier subscription would make the store drop live updates.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { pageBridge, type OstrelBridge } from '../../bridge/bridge';
import { errorToText } from '../../bridge/summaries';
import { conflictWorkspaceRegistry, type ConflictWorkspaceRegistry } from '../../shared/recovery/conflictWorkspace';
import { refreshScheduler, type RefreshScheduler } from '../../shared/refresh/scheduler';
import { extractStatusChanges, type ChangeRecord, type StatusPayload } from './changeRecords';
import { createStatusFeed, type StatusLink } from './statusFeed';
import { createStatusCache, EMPTY_LISTS, listsFrom, pickLists, type ConflictList, type StatusCache, type StatusLists } from './statusLists';
import { createOptimisticEdits, type StatusOverlays } from './statusOverlays';
import { waitForPathsToDisappear, type WaitForDisappearOptions } from './statusWait';

export const STATUS_CACHE_LIMIT = 8;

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

export type { WaitForDisappearOptions } from './statusWait';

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

/**
 * Hands the conflicted paths to the open conflict workspace. An empty list still goes to a
 * workspace that showed this repository's conflicts, so it can close.
 */
function createConflictHandOff(conflicts: ConflictWorkspaceRegistry) {
  let conflictRepoId: string | undefined;
  return (repoId: string, list: ConflictList): void => {
    const workspace = conflicts.current();
    if (!workspace) return;
    if (list.length === 0 && conflictRepoId !== repoId) return;
    workspace.syncConflicts(repoId, list);
    conflictRepoId = list.length > 0 ? repoId : undefined;
  };
}

interface StatusStoreContext {
  bridge: () => OstrelBridge;
  cache: StatusCache;
  overlays: StatusOverlays;
  handConflicts(repoId: string, list: ConflictList): void;
  fetchSnapshot(repoId: string): Promise<StatusPayload>;
}

function createStatusStore({ bridge, cache, overlays, handConflicts, fetchSnapshot }: StatusStoreContext): UseBoundStore<StoreApi<StatusState>> {
  const link: StatusLink = { streamAccepted: 0 };

  return create<StatusState>()((set, get) => {
    function showChanges(repoId: string, changes: ChangeRecord[], extra: Partial<StatusState> = {}): void {
      const state = get();
      const { conflicts: conflictList, ...lists } = listsFrom(changes, state.selectedPath, state.selectedStaged);
      set({ ...lists, ...extra });
      handConflicts(repoId, conflictList);
    }

    const { accept, refresh } = createStatusFeed({ get, set, link, overlays, fetchSnapshot, showChanges });

    function detach(): void {
      link.removeListeners?.();
      link.removeListeners = undefined;
      link.subscribedRepoId = undefined;
    }

    function listen(shell: OstrelBridge, repoId: string): void {
      const removeUpdate = shell.listen('status:update', (payload) => {
        if (accept(payload as StatusPayload, false)) link.streamAccepted++;
      });
      const removeError = shell.listen('status:error', (payload) => {
        if (link.subscribedRepoId === repoId && get().repoId === repoId) set({ error: errorToText(payload) });
      });
      link.removeListeners = () => {
        removeUpdate();
        removeError();
      };
      link.subscribedRepoId = repoId;
    }

    return {
      repoId: null,
      seq: 0,
      error: null,
      ...EMPTY_LISTS(),

      async subscribe(repoId, onHeadRef) {
        link.onHead = onHeadRef;
        const state = get();
        if (link.subscribedRepoId === repoId && link.removeListeners && state.repoId === repoId) {
          const stale = state.seq === 0 || state.error !== null;
          set({ error: null });
          if (stale) await refresh();
          return;
        }
        detach();
        const seeded = state.repoId === repoId ? (state as StatusLists) : cache.take(repoId);
        set({ repoId, seq: 0, error: null, ...(seeded ? pickLists(seeded) : EMPTY_LISTS()) });
        const shell = bridge();
        listen(shell, repoId);
        await shell.invoke('subscribe_status', { repoId });
        // The application computes its differences against the list it last sent for this
        // repository, which may be older than anything shown here; a snapshot makes both agree.
        void refresh();
      },

      refresh,

      clear() {
        detach();
        link.onHead = undefined;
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
}

export function createStatusModule(options: StatusModuleOptions = {}): StatusModule {
  const bridge = options.bridge ?? pageBridge;
  const cache = createStatusCache(options.cacheLimit ?? STATUS_CACHE_LIMIT);
  const overlays: StatusOverlays = { removal: new Map(), staged: new Map() };
  const handConflicts = createConflictHandOff(options.conflicts ?? conflictWorkspaceRegistry);

  async function fetchStatusSnapshotForRepo(repoId: string): Promise<StatusPayload> {
    return (await bridge().invoke('rpc_repo_get_status', { repoId })) as StatusPayload;
  }

  async function fetchStatusChangesForRepo(repoId: string): Promise<ChangeRecord[]> {
    return extractStatusChanges(await fetchStatusSnapshotForRepo(repoId));
  }

  const useStatus = createStatusStore({ bridge, cache, overlays, handConflicts, fetchSnapshot: fetchStatusSnapshotForRepo });

  useStatus.subscribe((state, previous) => {
    if (!state.repoId) return;
    const justSwitched = state.repoId !== previous.repoId;
    if (justSwitched && state.seq === 0 && state.changes.length === 0 && state.error === null) return;
    cache.put(state.repoId, pickLists(state));
  });

  function rederive(repoId: string, changes: ChangeRecord[]): void {
    const state = useStatus.getState();
    const { conflicts: conflictList, ...lists } = listsFrom(changes, state.selectedPath, state.selectedStaged);
    useStatus.setState(lists);
    handConflicts(repoId, conflictList);
  }

  options.scheduler?.register('status', {
    showsRepository: (repoId) => useStatus.getState().repoId === repoId,
    refresh: () => useStatus.getState().refresh(),
  });

  return {
    useStatus,
    fetchStatusSnapshotForRepo,
    fetchStatusChangesForRepo,
    ...createOptimisticEdits({ store: useStatus, overlays, rederive }),
    waitForStatusPathsToDisappearForRepo: (repoId, paths, waitOptions) => waitForPathsToDisappear(fetchStatusChangesForRepo, repoId, paths, waitOptions),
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
