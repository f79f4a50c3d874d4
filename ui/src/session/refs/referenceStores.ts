// Branch, tag and reflog lists of the shown repository and the actions on branches and tags.
// Loads follow the keyed loader; actions refresh what they changed and open a recovery on failure.
import type { StoreApi, UseBoundStore } from 'zustand';
import { refreshScheduler, type RefreshFlags, type RefreshScheduler } from '../../shared/refresh/scheduler';
import { noHead, shownHead, type HeadSource } from './actionFailure';
import { createBranchesStore, type BranchesState } from './branchesStore';
import { defaultCall, type Call } from './referenceContext';
import { createReflogStore, type ReflogState } from './reflogStore';
import { createTagsStore, type TagsState } from './tagsStore';

export { defaultCall, type Call } from './referenceContext';
export type { BranchesState } from './branchesStore';
export type { TagsState } from './tagsStore';
export type { ReflogState } from './reflogStore';

export interface ReferenceModuleOptions {
  call?: Call;
  scheduler?: Pick<RefreshScheduler, 'requestRepoRefresh'> & Partial<Pick<RefreshScheduler, 'register'>>;
  head?: HeadSource;
  /** Checks out a reference through the session store's checkout flow. */
  checkout?: (repoId: string, ref: string) => Promise<unknown>;
}

export interface ReferenceModule {
  useBranches: UseBoundStore<StoreApi<BranchesState>>;
  useTags: UseBoundStore<StoreApi<TagsState>>;
  useReflog: UseBoundStore<StoreApi<ReflogState>>;
}

export function createReferenceModule(options: ReferenceModuleOptions = {}): ReferenceModule {
  const call = options.call ?? defaultCall;
  const scheduler = options.scheduler ?? refreshScheduler;
  const head = options.head ?? noHead;
  const refresh = (repoId: string, flags: RefreshFlags) => scheduler.requestRepoRefresh(repoId, flags);
  const context = { call, head, refresh };
  const { useBranches, loadBranches } = createBranchesStore(context, options.checkout);
  const { useTags, loadTags } = createTagsStore(context);
  const { useReflog, loadReflog } = createReflogStore(call);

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
