// The stash list of the shown repository and the actions on it. The application addresses a stash
// by its position, and positions move whenever a stash is made or dropped elsewhere, so every
// positional action first checks that the position still holds the stash the user chose.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText } from '../../shared/recovery/handled';
import { isConflictError } from '../../shared/recovery/failureKinds';
import { openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { refreshScheduler, type RefreshFlags } from '../../shared/refresh/scheduler';
import type { RepoActionId } from '../../shared/recovery/actions';
import { noHead, reportReferenceFailure, shownHead } from './actionFailure';
import { defaultCall, type ReferenceModuleOptions } from './referenceStores';
import { stashRef } from './referenceRecords';

export interface StashRecord {
  id?: string;
  message?: string;
  [field: string]: unknown;
}

interface StashData {
  stashes: StashRecord[];
}

export interface StashesState extends LoaderFields, StashData {
  load(repoId: string | null | undefined): Promise<void>;
  clear(): void;
  create(repoId: string, message?: string, includeUntracked?: boolean): Promise<void>;
  /** `stashId` is the stash chosen at `index`; without it, the one this store shows there. */
  apply(repoId: string, index: number, stashId?: string): Promise<void>;
  pop(repoId: string, index: number, stashId?: string): Promise<void>;
  drop(repoId: string, index: number, stashId?: string): Promise<void>;
  branchFromStash(repoId: string, index: number, name: string, stashId?: string): Promise<void>;
}

export function staleStashMessage(index: number): string {
  return `The stash list changed: ${stashRef(index)} is no longer the stash you chose. Nothing was changed; the list has been reloaded.`;
}

export function createStashModule(options: ReferenceModuleOptions = {}): { useStashes: UseBoundStore<StoreApi<StashesState>> } {
  const call = options.call ?? defaultCall;
  const scheduler = options.scheduler ?? refreshScheduler;
  const head = options.head ?? noHead;
  const refresh = (repoId: string, flags: RefreshFlags) => scheduler.requestRepoRefresh(repoId, flags);

  const useStashes: UseBoundStore<StoreApi<StashesState>> = create<StashesState>()((set, get) => {
    async function confirmPosition(repoId: string, index: number, stashId: string | undefined): Promise<void> {
      const chosen = stashId ?? (get().repoId === repoId ? get().stashes[index]?.id : undefined);
      const current = await call<StashRecord[]>('rpc_repo_list_stashes', { repoId });
      const list = Array.isArray(current) ? current : [];
      if (chosen !== undefined && list[index]?.id === chosen) return;
      await loadStashes(repoId);
      throw new Error(staleStashMessage(index));
    }

    async function positional(
      repoId: string,
      index: number,
      stashId: string | undefined,
      spec: {
        label: string;
        action: RepoActionId;
        command: string;
        args: Record<string, unknown>;
        flags: RefreshFlags;
        failureFlags?: RefreshFlags;
        target: string;
        summary?: string;
      },
    ): Promise<void> {
      await confirmPosition(repoId, index, stashId);
      try {
        await call(spec.command, { repoId, index, ...spec.args });
      } catch (error) {
        const guarded = guardBridgeFailure(error, spec.label);
        if (guarded) throw guarded;
        if (spec.failureFlags) await refresh(repoId, spec.failureFlags);
        set({ error: errorText(error) });
        if (spec.failureFlags && isConflictError(error)) {
          throw openConflictRecovery({
            action: spec.action,
            error,
            repoId,
            currentRef: head.head(),
            targetRef: spec.target,
            abortLabel: 'Abort operation',
            onAbortSuccess: () => refresh(repoId, spec.failureFlags!),
          });
        }
        throw reportReferenceFailure(spec.label, { action: spec.action, error, currentRef: head.head(), targetRef: spec.target, targetSummary: spec.summary });
      }
      await refresh(repoId, spec.flags);
    }

    return {
      repoId: null,
      loading: false,
      error: null,
      stashes: [],
      load: (repoId) => loadStashes(repoId),
      clear: () => set({ repoId: null, loading: false, error: null, stashes: [] }),

      async create(repoId, message, includeUntracked = false) {
        try {
          await call('rpc_repo_stash_create', { repoId, message: message ?? '', includeUntracked });
        } catch (error) {
          set({ error: errorText(error) });
          throw reportReferenceFailure('Create stash', { action: 'stash-create', error, currentRef: head.head() });
        }
        await refresh(repoId, { stashes: true, status: true });
      },

      apply: (repoId, index, stashId) =>
        positional(repoId, index, stashId, {
          label: 'Apply stash',
          action: 'stash-apply',
          command: 'rpc_repo_stash_apply',
          args: {},
          flags: { status: true },
          failureFlags: { status: true },
          target: stashRef(index),
        }),

      pop: (repoId, index, stashId) =>
        positional(repoId, index, stashId, {
          label: 'Pop stash',
          action: 'stash-pop',
          command: 'rpc_repo_stash_pop',
          args: {},
          flags: { stashes: true, status: true },
          failureFlags: { status: true },
          target: stashRef(index),
        }),

      drop: (repoId, index, stashId) =>
        positional(repoId, index, stashId, {
          label: 'Drop stash',
          action: 'stash-drop',
          command: 'rpc_repo_stash_drop',
          args: {},
          flags: { stashes: true, status: true },
          target: stashRef(index),
        }),

      branchFromStash(repoId, index, name, stashId) {
        const all: RefreshFlags = { stashes: true, status: true, branches: true, history: true, sync: true };
        return positional(repoId, index, stashId, {
          label: 'Create branch from stash',
          action: 'stash-branch',
          command: 'rpc_repo_stash_branch',
          args: { name },
          flags: all,
          failureFlags: { status: true, branches: true, history: true, sync: true },
          target: `refs/heads/${name}`,
          summary: `from ${stashRef(index)}`,
        });
      },
    };
  });

  const loadStashes: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
    store: useStashes as unknown as StoreApi<LoaderFields & StashData>,
    empty: () => ({ stashes: [] as StashRecord[] }),
    keyOf: (repoId) => repoId,
    request: async (repoId) => {
      try {
        return await call<StashRecord[]>('rpc_repo_list_stashes', { repoId });
      } catch (error) {
        console.error('Failed to load stashes:', error);
        throw error;
      }
    },
    map: (reply) => ({ stashes: Array.isArray(reply) ? reply : [] }),
    keepReplies: true,
  });

  options.scheduler?.register?.('stashes', { showsRepository: (id) => useStashes.getState().repoId === id, refresh: (id) => loadStashes(id) });
  return { useStashes };
}

/** The page's stash store. */
export const { useStashes } = createStashModule({ scheduler: refreshScheduler, head: shownHead });
