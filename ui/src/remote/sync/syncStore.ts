// How far the checked-out branch is ahead of and behind its upstream, and the network operations.
// Failures never end in a dead end: each opens a recovery with a way forward.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { buildActionRecovery } from '../../shared/recovery/buildRecovery';
import { markActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { RecoveryAction } from '../../shared/recovery/types';
import { refreshScheduler, type RefreshScheduler } from '../../shared/refresh/scheduler';
import { noHead, shownHead, type HeadSource } from '../../session/refs/actionFailure';
import { defaultCall, useBranches, type Call } from '../../session/refs/referenceStores';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { useStatus } from '../../session/status/statusStore';
import { isOverwriteError } from '../../shared/recovery/failureKinds';
import { useStashes } from '../../session/refs/stashStore';
import { openPullRecovery } from './pullRecovery';
import { pushFailureExtras, pushTarget } from './pushFailure';
import { fetchRetryAction, securityShortcuts } from './syncRecovery';
import { logFailure } from '../../shared/notices/failures';

export interface PushOptions {
  remote?: string;
  branch?: string;
  force?: boolean;
  setUpstream?: boolean;
  pushTags?: boolean;
  tag?: string;
  deleteRemoteTag?: boolean;
}

export interface SyncState {
  repoId: string | null;
  ahead: number;
  behind: number;
  upstream: string | null;
  loading: boolean;
  lastFetch: number;
  load(repoId: string | null | undefined): Promise<void>;
  fetch(repoId: string | null | undefined): Promise<void>;
  fetchRemote(repoId: string | null | undefined, remote: string | null | undefined): Promise<void>;
  pull(repoId: string | null | undefined, options?: { rebase?: boolean }): Promise<void>;
  push(repoId: string | null | undefined, options?: PushOptions): Promise<void>;
  clear(): void;
}

export interface SyncModuleOptions {
  call?: Call;
  scheduler?: Pick<RefreshScheduler, 'requestRepoRefresh'> & Partial<Pick<RefreshScheduler, 'register'>>;
  head?: HeadSource;
  branches?: () => { repoId: string | null; loading: boolean; localDetails: BranchDetail[] };
  status?: () => { repoId: string | null; refresh(): Promise<void> };
  hooksEnabled?: () => boolean;
  /** Switches to the security mode and brings a section into view. */
  openSecuritySection?: (section: string) => Promise<void>;
  now?: () => number;
  autoStashEnabled?: () => boolean;
  createStash?: (repoId: string, message: string, includeUntracked: boolean) => Promise<unknown>;
  discardAllLocalChanges?: (repoId: string) => Promise<{ refreshActiveStatus(): Promise<void> }>;
  /** Re-reads the session's restore point after a rebasing pull, when the session shows the repository. */
  reloadRestorePoint?: (repoId: string) => Promise<unknown>;
}

async function pageSession() {
  return (await import('../../session/pageSession')).useRepo.getState();
}

async function reloadSessionRestorePoint(repoId: string): Promise<unknown> {
  const session = await pageSession();
  return session.repoId === repoId ? session.loadRebaseCheckpoint() : null;
}

/** The checked-out branch's counts from the branch store, when it lists this repository's branches. */
export function countsFromBranches(
  shown: { repoId: string | null; loading: boolean; localDetails: BranchDetail[] },
  repoId: string,
  head: string | null,
): { ahead: number; behind: number; upstream: string | null } | null {
  if (shown.repoId !== repoId || shown.loading) return null;
  const active = shown.localDetails.find((detail) => detail.isActive || (head !== null && detail.fullRef === head));
  return active ? { ahead: active.ahead, behind: active.behind, upstream: active.upstream ?? null } : null;
}

const INITIAL = { repoId: null, ahead: 0, behind: 0, upstream: null, loading: false, lastFetch: 0 };

async function openSecuritySectionOnPage(section: string): Promise<void> {
  useLayoutStore.getState().actions.setActiveMode('security');
  // The security stage mounts on the next turn of the event loop.
  await new Promise((resolve) => setTimeout(resolve, 0));
  document.getElementById(section)?.scrollIntoView({ block: 'start' });
}

export function createSyncModule(options: SyncModuleOptions = {}): { useSync: UseBoundStore<StoreApi<SyncState>> } {
  const call = options.call ?? defaultCall;
  const scheduler = options.scheduler ?? refreshScheduler;
  const headSource = options.head ?? noHead;
  const branches = options.branches ?? (() => useBranches.getState());
  const status = options.status ?? (() => useStatus.getState());
  const hooksEnabled = options.hooksEnabled ?? (() => useLayoutStore.getState().hooksEnabled);
  const openSection = options.openSecuritySection ?? openSecuritySectionOnPage;
  const now = options.now ?? Date.now;
  const notices = () => useToastStore.getState();
  const autoStashEnabled = options.autoStashEnabled ?? (() => useLayoutStore.getState().autoStashEnabled);
  const createStash =
    options.createStash ?? ((repoId: string, message: string, untracked: boolean) => useStashes.getState().create(repoId, message, untracked));
  const discardAll = options.discardAllLocalChanges ?? (async (repoId: string) => (await pageSession()).discardAllLocalChanges(repoId));
  const reloadRestorePoint = options.reloadRestorePoint ?? reloadSessionRestorePoint;

  const useSync: UseBoundStore<StoreApi<SyncState>> = create<SyncState>()((set, get) => {
    const shows = (repoId: string) => get().repoId === repoId;
    const afterNetwork = (repoId: string) => scheduler.requestRepoRefresh(repoId, { sync: true, branches: true, tags: true, history: true });

    async function frame(repoId: string, work: () => Promise<unknown>, onSuccess?: () => void): Promise<void> {
      set({ repoId, loading: true });
      try {
        await work();
        await afterNetwork(repoId);
        if (shows(repoId)) onSuccess?.();
      } finally {
        if (shows(repoId)) set({ loading: false });
      }
    }

    function openRecovery(action: 'fetch' | 'pull' | 'push', error: unknown, target: string | undefined, extra: RecoveryAction[]) {
      const spec = buildActionRecovery({ action, error, currentRef: headSource.head(), targetRef: target });
      const actions = [...(spec.actions ?? []), ...extra];
      useRecoveryDialog.getState().open(actions.length ? { ...spec, actions } : spec);
      return spec;
    }

    async function runFetch(repoId: string, remote: string | undefined): Promise<void> {
      const label = remote ? 'Fetch remote' : 'Fetch';
      try {
        await frame(
          repoId,
          () => call('rpc_git_fetch', remote ? { repoId, remote } : { repoId }),
          () => set({ lastFetch: now() }),
        );
      } catch (error) {
        const guarded = guardBridgeFailure(error, label);
        if (guarded) throw guarded;
        const spec = buildActionRecovery({ action: 'fetch', error, currentRef: headSource.head(), targetRef: remote });
        if (spec.scenario === 'auth' || spec.scenario === 'network') {
          const retry = fetchRetryAction(headSource.head(), remote, async () => {
            await runFetch(repoId, remote);
            notices().success(remote ? `Fetched ${remote} successfully.` : 'Fetched repository successfully.');
          });
          openRecovery('fetch', error, remote, [retry, ...securityShortcuts(spec.scenario, openSection)]);
        } else {
          openRecovery('fetch', error, remote, []);
        }
        throw markActionHandled(error);
      }
    }

    async function runPush(repoId: string, push: PushOptions): Promise<void> {
      const args: Record<string, unknown> = { repoId };
      for (const [key, value] of Object.entries(push)) if (value !== undefined) args[key] = value;
      try {
        await frame(repoId, () => call('rpc_git_push', args));
      } catch (error) {
        const guarded = guardBridgeFailure(error, 'Push');
        if (guarded) throw guarded;
        const target = pushTarget(push, get().upstream);
        const spec = buildActionRecovery({ action: 'push', error, currentRef: headSource.head(), targetRef: target });
        const extra = pushFailureExtras({
          spec,
          head: headSource.head(),
          target,
          push,
          fetchRemote: (remote) => get().fetchRemote(repoId, remote),
          openFetchRecovery: (fetchError, remote) => void openRecovery('fetch', fetchError, remote, []),
          pushAgain: () => runPush(repoId, push),
          success: (message) => void notices().success(message),
          openSection,
        });
        openRecovery('push', error, target, extra);
        throw markActionHandled(error);
      }
    }

    return {
      ...INITIAL,

      async load(repoId) {
        if (!repoId) {
          set({ ...INITIAL });
          return;
        }
        const same = get().repoId === repoId;
        set({ repoId, loading: true, ...(same ? {} : { ahead: 0, behind: 0, upstream: null }) });
        const known = countsFromBranches(branches(), repoId, headSource.head());
        if (known) {
          set({ ...known, loading: false });
          return;
        }
        try {
          const reply = await call<{ ahead?: number; behind?: number; upstream?: string }>('rpc_get_ahead_behind', { repoId });
          if (shows(repoId)) set({ ahead: reply?.ahead ?? 0, behind: reply?.behind ?? 0, upstream: reply?.upstream || null });
        } catch {
          // The counts are a hint; the previous numbers stay.
        } finally {
          if (shows(repoId)) set({ loading: false });
        }
      },

      fetch: (repoId) => (repoId ? runFetch(repoId, undefined) : Promise.resolve()),
      fetchRemote: (repoId, remote) => (repoId && remote ? runFetch(repoId, remote) : Promise.resolve()),

      async pull(repoId, { rebase = false } = {}) {
        if (!repoId) return;
        try {
          await frame(
            repoId,
            () => call('rpc_git_pull', { repoId, enableHooks: hooksEnabled(), rebase }),
            rebase ? () => void reloadRestorePoint(repoId).catch(logFailure('Reloading the restore point failed')) : undefined,
          );
        } catch (error) {
          const guarded = guardBridgeFailure(error, rebase ? 'Pull with rebase' : 'Pull');
          if (guarded) throw guarded;
          const shownStatus = status();
          if (shownStatus.repoId === repoId) await shownStatus.refresh().catch(logFailure('Refreshing the status after a failed pull failed'));
          const upstream = get().upstream ?? undefined;
          if (isOverwriteError(error)) {
            throw openPullRecovery({
              repoId,
              error,
              head: headSource.head(),
              target: upstream,
              rebase,
              autoStashEnabled: autoStashEnabled(),
              retry: () => get().pull(repoId, { rebase }),
              onRetryFailure: (retryError) => openRecovery('pull', retryError, upstream, []),
              createStash,
              discardAllLocalChanges: discardAll,
              openRecovery: (spec) => useRecoveryDialog.getState().open(spec),
              openFailure: (failure) => void useRecoveryDialog.getState().openFromFailure(failure),
              notify: (message) => void notices().success(message),
            });
          }
          openRecovery('pull', error, upstream, []);
          throw markActionHandled(error);
        }
      },

      push: (repoId, push = {}) => (repoId ? runPush(repoId, push) : Promise.resolve()),

      clear: () => set({ ...INITIAL }),
    };
  });

  options.scheduler?.register?.('sync', { showsRepository: (id) => useSync.getState().repoId === id, refresh: (id) => useSync.getState().load(id) });
  return { useSync };
}

/** The page's sync store. */
export const { useSync } = createSyncModule({ scheduler: refreshScheduler, head: shownHead });
