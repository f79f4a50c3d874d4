// Linked worktrees of the shown repository. One worktree operation runs at a time: the same
// request asked for again joins the running one, a different one is refused.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText } from '../../shared/recovery/handled';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { refreshScheduler, type RefreshFlags } from '../../shared/refresh/scheduler';
import { noHead, reportReferenceFailure, shownHead } from './actionFailure';
import { defaultCall, type ReferenceModuleOptions } from './referenceStores';
import { forceCreateWorktreeOffer, forceDeleteWorktreeOffer } from './worktreeForceOffers';

export interface WorktreeRecord {
  name?: string;
  path?: string;
  [field: string]: unknown;
}

export interface WorktreeCreateInput {
  path: string;
  branch?: string;
  createBranch?: boolean;
  detach?: boolean;
  force?: boolean;
  startPoint?: string;
}

interface WorktreeData {
  items: WorktreeRecord[];
}

export interface WorktreesState extends LoaderFields, WorktreeData {
  actionInFlight: 'create' | 'delete' | null;
  load(repoId: string | null | undefined): Promise<void>;
  refresh(): Promise<void>;
  clear(): void;
  create(input: WorktreeCreateInput): Promise<void>;
  remove(path: string, force?: boolean): Promise<void>;
}

export const WORKTREE_MESSAGES = {
  createWithoutRepo: 'A repository must be open before creating a worktree.',
  deleteWithoutRepo: 'A repository must be open before deleting a worktree.',
  pathRequired: 'Worktree path is required.',
  detachAndCreate: 'Detach HEAD and Create Branch cannot be used together.',
  createInFlight: 'A worktree creation is already in progress.',
  deleteInFlight: 'A worktree deletion is already in progress.',
} as const;

interface Operation {
  kind: 'create' | 'delete';
  key: string;
  promise: Promise<void>;
}

export function createWorktreeModule(options: ReferenceModuleOptions = {}): { useWorktrees: UseBoundStore<StoreApi<WorktreesState>> } {
  const call = options.call ?? defaultCall;
  const scheduler = options.scheduler ?? refreshScheduler;
  const head = options.head ?? noHead;
  const refresh = (repoId: string, flags: RefreshFlags) => scheduler.requestRepoRefresh(repoId, flags);
  let inFlight: Operation | undefined;

  const useWorktrees: UseBoundStore<StoreApi<WorktreesState>> = create<WorktreesState>()((set, get) => {
    function begin(kind: 'create' | 'delete', key: string, work: () => Promise<void>): Promise<void> {
      if (inFlight) {
        if (inFlight.key === key) return inFlight.promise;
        return Promise.reject(new Error(inFlight.kind === 'create' ? WORKTREE_MESSAGES.createInFlight : WORKTREE_MESSAGES.deleteInFlight));
      }
      const repoId = get().repoId;
      set({ actionInFlight: kind, error: null });
      const operation: Operation = { kind, key, promise: Promise.resolve() };
      operation.promise = work().finally(() => {
        if (inFlight === operation) inFlight = undefined;
        if (get().repoId === repoId && get().actionInFlight === kind) set({ actionInFlight: null });
      });
      inFlight = operation;
      return operation.promise;
    }

    async function createWorktree(repoId: string, input: Required<WorktreeCreateInput>): Promise<void> {
      const createdBranch = input.createBranch && !!input.branch;
      const flags: RefreshFlags = createdBranch ? { worktrees: true, branches: true, history: true } : { worktrees: true };
      try {
        await call('rpc_worktree_create', { repoId, ...input });
      } catch (error) {
        if (get().repoId !== repoId) return;
        set({ error: errorText(error) });
        throw reportReferenceFailure(
          'Create worktree',
          {
            action: 'worktree-create',
            error,
            currentRef: head.head(),
            targetRef: input.path,
            targetSummary: input.branch ? `branch ${input.branch}` : input.startPoint ? `from ${input.startPoint}` : null,
          },
          forceCreateWorktreeOffer(input, async () => {
            await call('rpc_worktree_create', { repoId, ...input, force: true });
            await refresh(repoId, flags);
          }),
        );
      }
      if (get().repoId !== repoId) return;
      await refresh(repoId, flags);
    }

    async function deleteWorktree(repoId: string, path: string, force: boolean): Promise<void> {
      try {
        await call('rpc_worktree_delete', { repoId, path, force });
      } catch (error) {
        if (get().repoId !== repoId) return;
        set({ error: errorText(error) });
        throw reportReferenceFailure(
          'Delete worktree',
          { action: 'worktree-delete', error, currentRef: head.head(), targetRef: path },
          forceDeleteWorktreeOffer(path, async () => {
            await call('rpc_worktree_delete', { repoId, path, force: true });
            await refresh(repoId, { worktrees: true });
          }),
        );
      }
      if (get().repoId !== repoId) return;
      await refresh(repoId, { worktrees: true });
    }

    return {
      repoId: null,
      loading: false,
      error: null,
      items: [],
      actionInFlight: null,
      load: (repoId) => loadWorktrees(repoId),
      refresh: () => loadWorktrees(get().repoId),
      clear: () => set({ repoId: null, loading: false, error: null, items: [], actionInFlight: null }),

      create(input) {
        const repoId = get().repoId;
        if (!repoId) return Promise.reject(new Error(WORKTREE_MESSAGES.createWithoutRepo));
        const path = input.path.trim();
        if (!path) return Promise.reject(new Error(WORKTREE_MESSAGES.pathRequired));
        if (input.createBranch && input.detach) return Promise.reject(new Error(WORKTREE_MESSAGES.detachAndCreate));
        const full: Required<WorktreeCreateInput> = {
          path,
          branch: input.branch ?? '',
          createBranch: input.createBranch ?? false,
          detach: input.detach ?? false,
          force: input.force ?? false,
          startPoint: input.startPoint ?? '',
        };
        const key = ['create', repoId, path, full.branch, full.createBranch, full.detach, full.force, full.startPoint].join('\u0000');
        return begin('create', key, () => createWorktree(repoId, full));
      },

      remove(rawPath, force = false) {
        const repoId = get().repoId;
        if (!repoId) return Promise.reject(new Error(WORKTREE_MESSAGES.deleteWithoutRepo));
        const path = rawPath.trim();
        if (!path) return Promise.reject(new Error(WORKTREE_MESSAGES.pathRequired));
        const key = ['delete', repoId, path, force].join('\u0000');
        return begin('delete', key, () => deleteWorktree(repoId, path, force));
      },
    };
  });

  const loadWorktrees: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
    store: useWorktrees as unknown as StoreApi<LoaderFields & WorktreeData>,
    empty: () => ({ items: [] as WorktreeRecord[] }),
    keyOf: (repoId) => repoId,
    request: (repoId) => call<WorktreeRecord[]>('rpc_worktree_list', { repoId }),
    map: (reply) => ({ items: Array.isArray(reply) ? reply : [] }),
    keepReplies: true,
  });

  options.scheduler?.register?.('worktrees', { showsRepository: (id) => useWorktrees.getState().repoId === id, refresh: (id) => loadWorktrees(id) });
  return { useWorktrees };
}

/** The page's worktree store. */
export const { useWorktrees } = createWorktreeModule({ scheduler: refreshScheduler, head: shownHead });
