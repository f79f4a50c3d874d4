// Branch, tag and reflog lists of the shown repository and the actions on branches and tags.
// Loads follow the keyed loader; actions refresh what they changed and open a recovery on failure.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { callCommand } from '../../bridge/bridge';
import { cleanErrorMessage, errorText } from '../../shared/recovery/handled';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { refreshScheduler, type RefreshFlags, type RefreshScheduler } from '../../shared/refresh/scheduler';
import { noHead, reportReferenceFailure, shownHead, type HeadSource } from './actionFailure';
import { fetchBranchPage, lookupBranches, MAX_PAGE, SCOPE_LOCAL, SCOPE_REMOTE } from './branchPages';
import { mapReflogEntry, mapTagRecord, type BranchDetail, type ReflogEntry, type TagRecord } from './referenceRecords';

export type Call = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export interface ReferenceModuleOptions {
  call?: Call;
  scheduler?: Pick<RefreshScheduler, 'requestRepoRefresh'> & Partial<Pick<RefreshScheduler, 'register'>>;
  head?: HeadSource;
  /** Checks out a reference through the session store's checkout flow. */
  checkout?: (repoId: string, ref: string) => Promise<unknown>;
}

export const defaultCall: Call = (command, args) => callCommand(command, args);

const toRef = (prefix: string, name: string) => (name.startsWith(prefix) ? name : `${prefix}${name}`);

// What the page keeps of a repository's branches: a bounded set, never the whole listing. The first
// page of local branches and the checked-out branch with what it tracks (its upstream, counterpart
// and the branches tracking it), which the badges, the checkout flow and the focus split read; the
// lists a person scrolls read their own pages. `generation` grows with every load, so those lists
// read theirs again when the branches changed.
interface BranchData {
  local: string[];
  remote: string[];
  localDetails: BranchDetail[];
  remoteDetails: BranchDetail[];
  /** Every local and every remote branch of the repository, as the core counts them. */
  localTotal: number;
  remoteTotal: number;
  generation: number;
}

export interface BranchesState extends LoaderFields, BranchData {
  load(repoId: string | null | undefined): Promise<void>;
  clear(): void;
  create(repoId: string, name: string, startPoint?: string, checkoutAfter?: boolean): Promise<void>;
  rename(repoId: string, name: string, newName: string): Promise<void>;
  remove(repoId: string, name: string, force?: boolean): Promise<void>;
  setUpstream(repoId: string, name: string, upstream?: string, unset?: boolean): Promise<void>;
}

interface TagData {
  tags: TagRecord[];
}

export interface TagsState extends LoaderFields, TagData {
  load(repoId: string | null | undefined): Promise<void>;
  clear(): void;
  create(repoId: string, name: string, target: string, message?: string, signed?: boolean): Promise<void>;
  remove(repoId: string, name: string): Promise<void>;
}

interface ReflogData {
  entries: ReflogEntry[];
  requestKey: string | null;
}

export interface ReflogState extends LoaderFields, ReflogData {
  load(repoId: string | null | undefined, options?: { refName?: string; limit?: number }): Promise<void>;
  clear(): void;
}

export interface ReferenceModule {
  useBranches: UseBoundStore<StoreApi<BranchesState>>;
  useTags: UseBoundStore<StoreApi<TagsState>>;
  useReflog: UseBoundStore<StoreApi<ReflogState>>;
}

const emptyBranches = (): BranchData => ({ local: [], remote: [], localDetails: [], remoteDetails: [], localTotal: 0, remoteTotal: 0, generation: 0 });
/** The page's bounded set of branches (see BranchData), read in a few pages and look-ups by name. */
async function readShownBranches(call: Call, repoId: string, headRef: string | null, generation: number): Promise<BranchData> {
  const [localPage, remoteCount] = await Promise.all([
    fetchBranchPage(call, repoId, { scope: SCOPE_LOCAL, limit: MAX_PAGE }),
    fetchBranchPage(call, repoId, { scope: SCOPE_REMOTE, limit: 1 }),
  ]);
  const localDetails = [...localPage.branches];
  let current = localDetails.find((detail) => detail.isActive);
  if (!current && headRef?.startsWith('refs/heads/')) {
    const [found] = await lookupBranches(call, repoId, [headRef]);
    if (found) localDetails.push((current = found));
  }
  const related = current ? [current.upstream ?? '', current.counterpartRef ?? '', ...current.trackedBy] : [];
  const known = new Set(localDetails.map((detail) => detail.fullRef));
  const found = await lookupBranches(
    call,
    repoId,
    related.filter((ref) => ref && !known.has(ref)),
  );
  const remoteDetails = found.filter((detail) => detail.isRemote);
  localDetails.push(...found.filter((detail) => !detail.isRemote));
  return {
    local: localDetails.map((detail) => detail.fullRef),
    remote: remoteDetails.map((detail) => detail.fullRef),
    localDetails,
    remoteDetails,
    localTotal: localPage.total,
    remoteTotal: remoteCount.total,
    generation,
  };
}

export function createReferenceModule(options: ReferenceModuleOptions = {}): ReferenceModule {
  const call = options.call ?? defaultCall;
  const scheduler = options.scheduler ?? refreshScheduler;
  const head = options.head ?? noHead;
  const refresh = (repoId: string, flags: RefreshFlags) => scheduler.requestRepoRefresh(repoId, flags);

  const useBranches: UseBoundStore<StoreApi<BranchesState>> = create<BranchesState>()((set) => {
    async function run(
      repoId: string,
      label: string,
      action: Parameters<typeof reportReferenceFailure>[1]['action'],
      target: string,
      summary: string | undefined,
      command: string,
      args: Record<string, unknown>,
      flags: RefreshFlags,
      extra?: Parameters<typeof reportReferenceFailure>[2],
    ): Promise<void> {
      try {
        await call(command, args);
      } catch (error) {
        set({ error: errorText(error) });
        throw reportReferenceFailure(label, { action, error, currentRef: head.head(), targetRef: target, targetSummary: summary }, extra);
      }
      if (Object.values(flags).some(Boolean)) await refresh(repoId, flags);
    }

    return {
      repoId: null,
      loading: false,
      error: null,
      ...emptyBranches(),
      load: (repoId) => loadBranches(repoId),
      clear: () => set({ repoId: null, loading: false, error: null, ...emptyBranches() }),

      async create(repoId, name, startPoint, checkoutAfter = false) {
        const target = toRef('refs/heads/', name);
        const summary = startPoint ? `from ${startPoint}` : undefined;
        await run(
          repoId,
          'Create branch',
          'branch-create',
          target,
          summary,
          'rpc_repo_create_branch',
          { repoId, name, startPoint: startPoint ?? '' },
          checkoutAfter ? {} : { branches: true, history: true },
        );
        if (checkoutAfter && options.checkout) await options.checkout(repoId, target);
      },

      rename: (repoId, name, newName) =>
        run(
          repoId,
          'Rename branch',
          'branch-rename',
          toRef('refs/heads/', name),
          `rename to ${newName}`,
          'rpc_repo_rename_branch',
          { repoId, name, newName },
          { branches: true, history: true, status: true },
        ),

      remove(repoId, name, force = false) {
        const target = toRef('refs/heads/', name);
        const flags: RefreshFlags = { branches: true, history: true, status: true };
        return run(
          repoId,
          'Delete branch',
          'branch-delete',
          target,
          force ? 'force delete' : undefined,
          'rpc_repo_delete_branch',
          { repoId, name, force },
          flags,
          (spec) => {
            if (spec.scenario !== 'not-merged' || !repoId) return [];
            const message = cleanErrorMessage(spec.errorMessage);
            return [
              {
                id: 'force-delete-branch',
                label: 'Force delete branch',
                tone: 'danger',
                confirm: {
                  title: 'Force delete branch?',
                  description: 'This removes the branch even though Git says it is not fully merged.',
                  confirmLabel: 'Force delete',
                  cancelLabel: 'Keep branch',
                  riskLevel: 'high',
                  maxWidthClass: 'max-w-2xl',
                  details: [
                    { label: 'Branch', value: name },
                    { label: 'Safe delete result', value: message },
                    { label: 'Force flag', value: 'Enabled' },
                  ],
                  infoBoxes: [
                    {
                      title: 'Before you continue',
                      tone: 'danger',
                      items: [
                        'Unique commits can become hard to find if no other branch, tag or remote points to them.',
                        'Cancel and inspect the branch history if you are not certain it is disposable.',
                        'This only deletes the local branch reference; it does not delete a remote branch.',
                      ],
                    },
                  ],
                  note: 'The safer alternative is to cancel, compare the branch, then merge, cherry-pick or tag anything you still need.',
                  loadingMessage: `Ostrel is force deleting local branch ${name} and refreshing branch/history state.`,
                  loadingLabel: 'Force deleting...',
                },
                run: async () => {
                  await call('rpc_repo_delete_branch', { repoId, name, force: true });
                  await refresh(repoId, flags);
                },
              },
            ];
          },
        );
      },

      setUpstream(repoId, name, upstream, unset = false) {
        const summary = unset ? 'unset upstream' : upstream ? `track ${upstream}` : undefined;
        return run(
          repoId,
          'Set branch upstream',
          'branch-upstream',
          toRef('refs/heads/', name),
          summary,
          'rpc_repo_set_branch_upstream',
          { repoId, name, upstream: upstream ?? '', unset },
          { branches: true, sync: true },
        );
      },
    };
  });

  // Counts the module's branch loads, so a list sees each new one.
  let loads = 0;
  const loadBranches: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
    store: useBranches as unknown as StoreApi<LoaderFields & BranchData>,
    empty: emptyBranches,
    keyOf: (repoId) => repoId,
    request: (repoId): Promise<BranchData> => readShownBranches(call, repoId, head.head(), ++loads),
    map: (reply: BranchData) => reply,
  });

  const useTags: UseBoundStore<StoreApi<TagsState>> = create<TagsState>()((set) => {
    async function run(
      repoId: string,
      label: string,
      action: 'tag-create' | 'tag-delete',
      name: string,
      summary: string | undefined,
      command: string,
      args: Record<string, unknown>,
    ) {
      try {
        await call(command, args);
      } catch (error) {
        set({ error: errorText(error) });
        throw reportReferenceFailure(label, { action, error, currentRef: head.head(), targetRef: toRef('refs/tags/', name), targetSummary: summary });
      }
      await refresh(repoId, { tags: true, history: true });
    }
    return {
      repoId: null,
      loading: false,
      error: null,
      tags: [],
      load: (repoId) => loadTags(repoId),
      clear: () => set({ repoId: null, loading: false, error: null, tags: [] }),
      create: (repoId, name, target, message, signed = false) =>
        run(repoId, 'Create tag', 'tag-create', name, target ? `for ${target}` : undefined, 'rpc_repo_create_tag', {
          repoId,
          name,
          target,
          message: message ?? '',
          signed,
        }),
      remove: (repoId, name) => run(repoId, 'Delete tag', 'tag-delete', name, undefined, 'rpc_repo_delete_tag', { repoId, name }),
    };
  });

  const loadTags: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
    store: useTags as unknown as StoreApi<LoaderFields & TagData>,
    empty: () => ({ tags: [] as TagRecord[] }),
    keyOf: (repoId) => repoId,
    request: (repoId) => call<unknown[]>('rpc_repo_list_tags', { repoId }),
    map: (reply) => ({ tags: (Array.isArray(reply) ? reply : []).map(mapTagRecord).filter((tag): tag is TagRecord => !!tag) }),
    keepReplies: true,
  });

  const useReflog: UseBoundStore<StoreApi<ReflogState>> = create<ReflogState>()((set) => ({
    repoId: null,
    loading: false,
    error: null,
    entries: [],
    requestKey: null,
    load: (repoId, { refName = 'HEAD', limit = 12 } = {}) => loadReflog(repoId, refName, limit),
    clear: () => set({ repoId: null, loading: false, error: null, entries: [], requestKey: null }),
  }));

  const reflogKey = (repoId: string, refName: string, limit: number) => [repoId, refName, limit].join('\u0000');
  const loadReflog: (repoId: string | null | undefined, refName: string, limit: number) => Promise<void> = createKeyedLoader({
    store: useReflog as unknown as StoreApi<LoaderFields & ReflogData>,
    empty: () => ({ entries: [] as ReflogEntry[], requestKey: null as string | null }),
    keyOf: reflogKey,
    request: (repoId, refName: string, limit: number) => call<unknown[]>('rpc_repo_list_reflog', { repoId, refName, limit }),
    map: (reply, repoId, refName, limit) => ({
      entries: (Array.isArray(reply) ? reply : []).map(mapReflogEntry),
      requestKey: reflogKey(repoId, refName, limit),
    }),
    keepReplies: true,
  });

  if (options.scheduler?.register) {
    options.scheduler.register('branches', { showsRepository: (id) => useBranches.getState().repoId === id, refresh: (id) => loadBranches(id) });
    options.scheduler.register('tags', { showsRepository: (id) => useTags.getState().repoId === id, refresh: (id) => loadTags(id) });
    options.scheduler.register('reflog', {
      showsRepository: (id) => useReflog.getState().repoId === id,
      refresh: (id) => {
        const key = useReflog.getState().requestKey?.split('\u0000');
        return loadReflog(id, key?.[1] ?? 'HEAD', Number(key?.[2] ?? 12));
      },
    });
  }

  return { useBranches, useTags, useReflog };
}

// The session store loads these stores, so it is made after them and hands its checkout over
// once it exists; until then a checkout after creating a branch fails instead of being skipped.
let sessionCheckout: ((repoId: string, ref: string) => Promise<unknown>) | null = null;
export function linkBranchCheckout(checkout: (repoId: string, ref: string) => Promise<unknown>): void {
  sessionCheckout = checkout;
}

/** The page's branch, tag and reflog stores. */
export const referenceModule = createReferenceModule({
  scheduler: refreshScheduler,
  head: shownHead,
  checkout: (repoId, ref) => {
    if (!sessionCheckout) return Promise.reject(new Error(`Cannot check out ${ref}: no repository session.`));
    return sessionCheckout(repoId, ref);
  },
});
export const { useBranches, useTags, useReflog } = referenceModule;
