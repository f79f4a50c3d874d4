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
import type { PushOptions } from './pushOptions';
import { fetchRetryAction, securityShortcuts } from './syncRecovery';
import { logFailure } from '../../shared/notices/failures';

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

/** What the sync store works with: the options given, the page's own stores for the rest. */
interface SyncDeps {
  call: Call;
  scheduler: NonNullable<SyncModuleOptions['scheduler']>;
  headSource: HeadSource;
  branches: NonNullable<SyncModuleOptions['branches']>;
  status: NonNullable<SyncModuleOptions['status']>;
  hooksEnabled: () => boolean;
  openSection: (section: string) => Promise<void>;
  now: () => number;
  notices: () => ReturnType<typeof useToastStore.getState>;
  autoStashEnabled: () => boolean;
  createStash: NonNullable<SyncModuleOptions['createStash']>;
  discardAll: NonNullable<SyncModuleOptions['discardAllLocalChanges']>;
  reloadRestorePoint: (repoId: string) => Promise<unknown>;
}

function syncDependencies(options: SyncModuleOptions): SyncDeps {
  return {
    call: options.call ?? defaultCall,
    scheduler: options.scheduler ?? refreshScheduler,
    headSource: options.head ?? noHead,
    branches: options.branches ?? (() => useBranches.getState()),
    status: options.status ?? (() => useStatus.getState()),
    hooksEnabled: options.hooksEnabled ?? (() => useLayoutStore.getState().hooksEnabled),
    openSection: options.openSecuritySection ?? openSecuritySectionOnPage,
    now: options.now ?? Date.now,
    notices: () => useToastStore.getState(),
    autoStashEnabled: options.autoStashEnabled ?? (() => useLayoutStore.getState().autoStashEnabled),
    createStash: options.createStash ?? ((repoId: string, message: string, untracked: boolean) => useStashes.getState().create(repoId, message, untracked)),
    discardAll: options.discardAllLocalChanges ?? (async (repoId: string) => (await pageSession()).discardAllLocalChanges(repoId)),
    reloadRestorePoint: options.reloadRestorePoint ?? reloadSessionRestorePoint,
  };
}

/** The dependencies with the store's own state. */
interface SyncContext extends SyncDeps {
  set(patch: Partial<SyncState>): void;
  get(): SyncState;
  shows(repoId: string): boolean;
}

/** A network operation: loading while it runs, the repository refreshed after it. */
async function frame(ctx: SyncContext, repoId: string, work: () => Promise<unknown>, onSuccess?: () => void): Promise<void> {
  ctx.set({ repoId, loading: true });
  try {
    await work();
    await ctx.scheduler.requestRepoRefresh(repoId, { sync: true, branches: true, tags: true, history: true });
    if (ctx.shows(repoId)) onSuccess?.();
  } finally {
    if (ctx.shows(repoId)) ctx.set({ loading: false });
  }
}

function openRecovery(ctx: SyncContext, action: 'fetch' | 'pull' | 'push', error: unknown, target: string | undefined, extra: RecoveryAction[]) {
  const spec = buildActionRecovery({ action, error, currentRef: ctx.headSource.head(), targetRef: target });
  const actions = [...(spec.actions ?? []), ...extra];
  useRecoveryDialog.getState().open(actions.length ? { ...spec, actions } : spec);
  return spec;
}

async function loadCounts(ctx: SyncContext, repoId: string | null | undefined): Promise<void> {
  const { set, get, shows } = ctx;
  if (!repoId) {
    set({ ...INITIAL });
    return;
  }
  const same = get().repoId === repoId;
  set({ repoId, loading: true, ...(same ? {} : { ahead: 0, behind: 0, upstream: null }) });
  const known = countsFromBranches(ctx.branches(), repoId, ctx.headSource.head());
  if (known) {
    set({ ...known, loading: false });
    return;
  }
  try {
    const reply = await ctx.call<{ ahead?: number; behind?: number; upstream?: string }>('rpc_get_ahead_behind', { repoId });
    if (shows(repoId)) set({ ahead: reply?.ahead ?? 0, behind: reply?.behind ?? 0, upstream: reply?.upstream || null });
  } catch {
    // The counts are a hint; the previous numbers stay.
  } finally {
    if (shows(repoId)) set({ loading: false });
  }
}

async function runFetch(ctx: SyncContext, repoId: string, remote: string | undefined): Promise<void> {
  const label = remote ? 'Fetch remote' : 'Fetch';
  try {
    await frame(
      ctx,
      repoId,
      () => ctx.call('rpc_git_fetch', remote ? { repoId, remote } : { repoId }),
      () => ctx.set({ lastFetch: ctx.now() }),
    );
  } catch (error) {
    const guarded = guardBridgeFailure(error, label);
    if (guarded) throw guarded;
    const spec = buildActionRecovery({ action: 'fetch', error, currentRef: ctx.headSource.head(), targetRef: remote });
    if (spec.scenario === 'auth' || spec.scenario === 'network') {
      const retry = fetchRetryAction(ctx.headSource.head(), remote, async () => {
        await runFetch(ctx, repoId, remote);
        ctx.notices().success(remote ? `Fetched ${remote} successfully.` : 'Fetched repository successfully.');
      });
      openRecovery(ctx, 'fetch', error, remote, [retry, ...securityShortcuts(spec.scenario, ctx.openSection)]);
    } else {
      openRecovery(ctx, 'fetch', error, remote, []);
    }
    throw markActionHandled(error);
  }
}

async function runPull(ctx: SyncContext, repoId: string, rebase: boolean): Promise<void> {
  const { get } = ctx;
  try {
    await frame(
      ctx,
      repoId,
      () => ctx.call('rpc_git_pull', { repoId, enableHooks: ctx.hooksEnabled(), rebase }),
      rebase ? () => void ctx.reloadRestorePoint(repoId).catch(logFailure('Reloading the restore point failed')) : undefined,
    );
  } catch (error) {
    const guarded = guardBridgeFailure(error, rebase ? 'Pull with rebase' : 'Pull');
    if (guarded) throw guarded;
    const shownStatus = ctx.status();
    if (shownStatus.repoId === repoId) await shownStatus.refresh().catch(logFailure('Refreshing the status after a failed pull failed'));
    const upstream = get().upstream ?? undefined;
    if (isOverwriteError(error)) {
      throw openPullRecovery({
        repoId,
        error,
        head: ctx.headSource.head(),
        target: upstream,
        rebase,
        autoStashEnabled: ctx.autoStashEnabled(),
        retry: () => get().pull(repoId, { rebase }),
        onRetryFailure: (retryError) => openRecovery(ctx, 'pull', retryError, upstream, []),
        createStash: ctx.createStash,
        discardAllLocalChanges: ctx.discardAll,
        openRecovery: (spec) => useRecoveryDialog.getState().open(spec),
        openFailure: (failure) => void useRecoveryDialog.getState().openFromFailure(failure),
        notify: (message) => void ctx.notices().success(message),
      });
    }
    openRecovery(ctx, 'pull', error, upstream, []);
    throw markActionHandled(error);
  }
}

async function runPush(ctx: SyncContext, repoId: string, push: PushOptions): Promise<void> {
  const args: Record<string, unknown> = { repoId };
  for (const [key, value] of Object.entries(push)) if (value !== undefined) args[key] = value;
  try {
    await frame(ctx, repoId, () => ctx.call('rpc_git_push', args));
  } catch (error) {
    const guarded = guardBridgeFailure(error, 'Push');
    if (guarded) throw guarded;
    const target = pushTarget(push, ctx.get().upstream);
    const spec = buildActionRecovery({ action: 'push', error, currentRef: ctx.headSource.head(), targetRef: target });
    const extra = pushFailureExtras({
      spec,
      head: ctx.headSource.head(),
      target,
      push,
      fetchRemote: (remote) => ctx.get().fetchRemote(repoId, remote),
      openFetchRecovery: (fetchError, remote) => void openRecovery(ctx, 'fetch', fetchError, remote, []),
      pushAgain: () => runPush(ctx, repoId, push),
      success: (message) => void ctx.notices().success(message),
      openSection: ctx.openSection,
    });
    openRecovery(ctx, 'push', error, target, extra);
    throw markActionHandled(error);
  }
}

export function createSyncModule(options: SyncModuleOptions = {}): { useSync: UseBoundStore<StoreApi<SyncState>> } {
  const deps = syncDependencies(options);
  const useSync: UseBoundStore<StoreApi<SyncState>> = create<SyncState>()((set, get) => {
    const ctx: SyncContext = { ...deps, set: (patch) => set(patch), get, shows: (repoId) => get().repoId === repoId };
    return {
      ...INITIAL,
      load: (repoId) => loadCounts(ctx, repoId),
      fetch: (repoId) => (repoId ? runFetch(ctx, repoId, undefined) : Promise.resolve()),
      fetchRemote: (repoId, remote) => (repoId && remote ? runFetch(ctx, repoId, remote) : Promise.resolve()),
      pull: (repoId, { rebase = false } = {}) => (repoId ? runPull(ctx, repoId, rebase) : Promise.resolve()),
      push: (repoId, push = {}) => (repoId ? runPush(ctx, repoId, push) : Promise.resolve()),
      clear: () => set({ ...INITIAL }),
    };
  });

  options.scheduler?.register?.('sync', { showsRepository: (id) => useSync.getState().repoId === id, refresh: (id) => useSync.getState().load(id) });
  return { useSync };
}

/** The page's sync store. */
export const { useSync } = createSyncModule({ scheduler: refreshScheduler, head: shownHead });
