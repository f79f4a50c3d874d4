// The shown repository's branches: the bounded set the page keeps, and the actions on branches.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText } from '../../shared/recovery/handled';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import type { RefreshFlags } from '../../shared/refresh/scheduler';
import { reportReferenceFailure } from './actionFailure';
import { fetchBranchPage, lookupBranches, MAX_PAGE, SCOPE_LOCAL, SCOPE_REMOTE } from './branchPages';
import { forceDeleteOffer } from './forceDeleteBranch';
import type { BranchDetail } from './referenceRecords';
import { toRef, type Call, type ReferenceContext } from './referenceContext';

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
  /**
   * The generation the latest load asked for so far (its reply brings it): a list read after that
   * ask already sees what the load will, and needs no second reading when its reply lands.
   */
  loadsRequested(): number;
  clear(): void;
  create(repoId: string, name: string, startPoint?: string, checkoutAfter?: boolean): Promise<void>;
  rename(repoId: string, name: string, newName: string): Promise<void>;
  remove(repoId: string, name: string, force?: boolean): Promise<void>;
  setUpstream(repoId: string, name: string, upstream?: string, unset?: boolean): Promise<void>;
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

export function createBranchesStore(
  { call, head, refresh }: ReferenceContext,
  checkout: ((repoId: string, ref: string) => Promise<unknown>) | undefined,
): { useBranches: UseBoundStore<StoreApi<BranchesState>>; loadBranches: (repoId: string | null | undefined) => Promise<void> } {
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
      loadsRequested: () => loads,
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
        if (checkoutAfter && checkout) await checkout(repoId, target);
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
          forceDeleteOffer(repoId, name, async () => {
            await call('rpc_repo_delete_branch', { repoId, name, force: true });
            await refresh(repoId, flags);
          }),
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

  return { useBranches, loadBranches };
}
