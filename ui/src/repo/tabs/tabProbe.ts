// Background signals of inactive tabs: one probe reads a repository's summary, tracking, conflict,
// restore point and history fingerprint; the poller probes the inactive tabs in turn every 4 s and,
// when enabled, fetches one of them every 3 minutes. A failed call changes no signal, and a result
// for a tab that became active meanwhile is dropped, so the live values of the open tab win.
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import type { RepoTab } from '../../session/tabs/repoTabs';
import type { TabSignal } from '../../session/tabs/tabSignals';

export const PROBE_INTERVAL_MS = 4000;
export const FETCH_INTERVAL_MS = 180_000;

export type ProbeCall = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

type Rec = Record<string, unknown>;
const rec = (value: unknown): Rec => (typeof value === 'object' && value !== null ? (value as Rec) : {});
const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : 0);
const pick = (record: Rec, camel: string, snake: string) => (record[camel] !== undefined ? record[camel] : record[snake]);

/** Probes one repository; throws when any of the five reads fails. */
export async function probeRepository(call: ProbeCall, repoId: string, previous: TabSignal | undefined, now: number): Promise<Partial<TabSignal>> {
  const args = { repoId };
  const [checkpoint, conflict, summary, tracking, fingerprint] = await Promise.all([
    call<unknown>('rpc_get_latest_rebase_checkpoint', args),
    call<unknown>('rpc_git_get_conflict_state', args),
    call<unknown>('rpc_repo_get_status_summary', args),
    call<unknown>('rpc_get_ahead_behind', args),
    call<unknown>('rpc_get_history_fingerprint', args),
  ]);
  const summaryRec = rec(summary);
  const changeCount = num(pick(summaryRec, 'changeCount', 'change_count'));
  const localWork = summaryRec.dirty === true || changeCount > 0;
  let submoduleDirtyCount = 0;
  if (localWork || (previous?.submoduleDirtyCount ?? 0) > 0) {
    try {
      const list = await call<unknown>('rpc_list_submodules', args);
      const items = Array.isArray(list) ? list : Array.isArray(rec(list).submodules) ? (rec(list).submodules as unknown[]) : [];
      submoduleDirtyCount = items.filter((item) => pick(rec(item), 'isDirty', 'is_dirty') === true).length;
    } catch {
      submoduleDirtyCount = previous?.submoduleDirtyCount ?? 0;
    }
  }
  const newFingerprint = typeof fingerprint === 'string' ? fingerprint : undefined;
  const changedSinceSeen =
    previous?.changedSinceSeen === true ||
    (typeof previous?.historyFingerprint === 'string' && newFingerprint !== undefined && previous.historyFingerprint !== newFingerprint);
  const trackingRec = rec(tracking);
  const upstream = trackingRec.upstream;
  const conflictRec = rec(conflict);
  const conflicts = conflictRec.conflicts;
  const point = checkpoint && typeof checkpoint === 'object' ? rec(checkpoint) : undefined;
  const signal: Partial<TabSignal> = {
    dirty: localWork || submoduleDirtyCount > 0,
    changeCount,
    submoduleDirtyCount,
    ahead: num(trackingRec.ahead),
    behind: num(trackingRec.behind),
    hasUpstream: typeof upstream === 'string' ? upstream.length > 0 : undefined,
    conflictActive: conflictRec.active === true,
    conflictCount: Array.isArray(conflicts) ? conflicts.length : num(conflicts),
    conflictOperation: typeof conflictRec.operation === 'string' ? conflictRec.operation : undefined,
    checkpointAvailable: point !== undefined,
    checkpointCanUndo: point ? pick(point, 'canUndo', 'can_undo') === true : false,
    checkpointCanRedo: point ? pick(point, 'canRedo', 'can_redo') === true : false,
    checkpointOperation: point && typeof point.operation === 'string' ? point.operation : undefined,
    checkpointResetMode: point ? (pick(point, 'resetMode', 'reset_mode') as string | undefined) : undefined,
    historyFingerprint: newFingerprint,
    changedSinceSeen,
    lastUpdatedAt: now,
  };
  if (signal.hasUpstream === undefined) delete signal.hasUpstream;
  return signal;
}

export interface TabPollerDeps {
  call: ProbeCall;
  tabs(): { tabs: RepoTab[]; activeTabId: string | null; tabSignals: Record<string, TabSignal> };
  setRepoId(tabId: string, repoId: string): void;
  store(tabId: string, signal: Partial<TabSignal>): void;
  fetchEnabled(): boolean;
  now?: () => number;
  setInterval?: (run: () => void, ms: number) => unknown;
  clearInterval?: (handle: unknown) => void;
}

export function createTabPoller(deps: TabPollerDeps) {
  const every = deps.setInterval ?? ((run, ms) => setInterval(run, ms));
  const stopTimer = deps.clearInterval ?? ((handle) => clearInterval(handle as ReturnType<typeof setInterval>));
  const now = deps.now ?? Date.now;
  const probing = new Set<string>();
  const fetching = new Set<string>();
  let probeTurn = 0;
  let fetchTurn = 0;
  let running = false;
  let timers: unknown[] = [];

  const inactive = () => {
    const { tabs, activeTabId } = deps.tabs();
    return tabs.filter((tab) => tab.id !== activeTabId && normalizeRepoPathKey(tab.path) !== '');
  };
  const stillInactive = (id: string) => running && deps.tabs().activeTabId !== id && deps.tabs().tabs.some((tab) => tab.id === id);

  async function probeAndStore(tab: RepoTab, repoId: string): Promise<void> {
    const signal = await probeRepository(deps.call, repoId, deps.tabs().tabSignals[tab.id], now());
    if (stillInactive(tab.id)) deps.store(tab.id, signal);
  }

  async function probeTick(): Promise<void> {
    const list = inactive();
    if (list.length === 0) return;
    const tab = list[probeTurn++ % list.length];
    if (probing.has(tab.id)) return;
    probing.add(tab.id);
    try {
      let repoId = tab.repoId;
      if (!repoId) {
        const reply = rec(await deps.call<unknown>('rpc_repo_open', { path: tab.path }));
        const opened = pick(reply, 'repoId', 'repo_id');
        if (typeof opened !== 'string' || !opened) return;
        repoId = opened;
        deps.setRepoId(tab.id, opened);
      }
      await probeAndStore(tab, repoId);
    } catch {
      // A background failure leaves the stored signal as it was; the tab is retried on its turn.
    } finally {
      probing.delete(tab.id);
    }
  }

  async function fetchTick(): Promise<void> {
    if (!deps.fetchEnabled()) return;
    const list = inactive().filter((tab) => tab.repoId);
    if (list.length === 0) return;
    const tab = list[fetchTurn++ % list.length];
    if (fetching.has(tab.id)) return;
    fetching.add(tab.id);
    try {
      await deps.call('rpc_git_fetch', { repoId: tab.repoId });
      await probeAndStore(tab, tab.repoId as string);
    } catch {
      // As above.
    } finally {
      fetching.delete(tab.id);
    }
  }

  return {
    start() {
      if (running) return;
      running = true;
      void probeTick();
      timers = [every(() => void probeTick(), PROBE_INTERVAL_MS), every(() => void fetchTick(), FETCH_INTERVAL_MS)];
    },
    stop() {
      running = false;
      for (const timer of timers) stopTimer(timer);
      timers = [];
    },
    probeTick,
    fetchTick,
  };
}
