// The fleet radar as pure functions: every open tab and recent repository once, classified by what
// most needs attention, with the texts of the table and the radar reply turned into tab signals.
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import type { TabSignal } from '../../session/tabs/tabSignals';

export type FleetState =
  'unknown' | 'conflict' | 'potential-conflict' | 'diverged' | 'dirty' | 'behind' | 'unpublished' | 'ahead' | 'recovery' | 'new-history' | 'clean';

export const REMOTE_DRIFT: ReadonlySet<FleetState> = new Set(['diverged', 'behind', 'ahead', 'unpublished']);

export interface FleetMetrics {
  changeCount: number;
  submoduleDirtyCount: number;
  ahead: number;
  behind: number;
  conflictCount: number;
  potentialConflictCount: number;
}

export interface FleetEntry {
  id: string;
  key: string;
  path: string;
  name: string;
  source: 'tab' | 'recent';
  active: boolean;
  repoId?: string;
  signal?: TabSignal;
  state: FleetState;
  priority: number;
  attentionLabel: string;
  actionHint: string;
  metrics: FleetMetrics;
  lastUpdatedAt?: number;
}

const number = (value: unknown) => {
  const parsed = typeof value === 'number' ? value : typeof value === 'string' && value.trim() ? Number(value) : Number.NaN;
  return Number.isFinite(parsed) && parsed > 0 ? Math.floor(parsed) : 0;
};

export function fleetMetrics(signal: TabSignal | undefined): FleetMetrics {
  return {
    changeCount: number(signal?.changeCount),
    submoduleDirtyCount: number(signal?.submoduleDirtyCount),
    ahead: number(signal?.ahead),
    behind: number(signal?.behind),
    conflictCount: number(signal?.conflictCount),
    potentialConflictCount: number(signal?.potentialConflictCount),
  };
}

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

export interface Classification {
  state: FleetState;
  priority: number;
  attentionLabel: string;
  actionHint: string;
}

export function classify(signal: TabSignal | undefined): Classification {
  if (!signal)
    return { state: 'unknown', priority: 20, attentionLabel: 'Open to scan', actionHint: 'Open this repository so Ostrel can collect live tab signals.' };
  const m = fleetMetrics(signal);
  if (signal.conflictActive === true || m.conflictCount > 0) {
    return {
      state: 'conflict',
      priority: 100,
      attentionLabel: plural(Math.max(1, m.conflictCount), 'conflict', 'conflicts'),
      actionHint: 'Open the repository and resolve the paused merge, rebase, cherry-pick or revert.',
    };
  }
  if (signal.potentialConflictActive === true || m.potentialConflictCount > 0) {
    return {
      state: 'potential-conflict',
      priority: 95,
      attentionLabel: plural(Math.max(1, m.potentialConflictCount), 'predicted conflict', 'predicted conflicts'),
      actionHint: `Read-only preflight predicts conflicts before merging ${signal.potentialConflictTarget || 'upstream'}. Open the repo and use the guarded merge/rebase flow.`,
    };
  }
  if (m.ahead > 0 && m.behind > 0) {
    return {
      state: 'diverged',
      priority: 90,
      attentionLabel: `Diverged +${m.ahead}/-${m.behind}`,
      actionHint: 'Fetch is known locally; reconcile divergence before pushing or pulling blindly.',
    };
  }
  if (signal.dirty === true || m.changeCount > 0 || m.submoduleDirtyCount > 0) {
    const parts = [
      ...(m.changeCount > 0 ? [plural(m.changeCount, 'file', 'files')] : []),
      ...(m.submoduleDirtyCount > 0 ? [plural(m.submoduleDirtyCount, 'submodule', 'submodules')] : []),
    ];
    return {
      state: 'dirty',
      priority: 80,
      attentionLabel: parts.length > 0 ? `Local changes: ${parts.join(', ')}` : 'Local changes',
      actionHint: 'Review, commit, stash or discard local work before risky operations.',
    };
  }
  if (m.behind > 0) return { state: 'behind', priority: 70, attentionLabel: `${m.behind} behind`, actionHint: 'Pull or rebase before adding more local work.' };
  if (signal.hasUpstream === false)
    return {
      state: 'unpublished',
      priority: 65,
      attentionLabel: 'No upstream',
      actionHint: 'Publish the branch or set an upstream before relying on sync badges.',
    };
  if (m.ahead > 0) return { state: 'ahead', priority: 60, attentionLabel: `${m.ahead} ahead`, actionHint: 'Push local commits when they are ready to share.' };
  if (signal.checkpointAvailable === true) {
    return {
      state: 'recovery',
      priority: 55,
      attentionLabel: signal.checkpointCanRedo === true ? 'Redo available' : signal.checkpointCanUndo === true ? 'Undo available' : 'Checkpoint ready',
      actionHint: 'A recovery checkpoint exists for a recent history operation.',
    };
  }
  if (signal.changedSinceSeen === true)
    return {
      state: 'new-history',
      priority: 50,
      attentionLabel: 'History changed',
      actionHint: 'Open the repository to review history changes since last view.',
    };
  return { state: 'clean', priority: 0, attentionLabel: 'Clean', actionHint: 'No local attention signal is currently known.' };
}

export interface FleetTab {
  id: string;
  path: string;
  name: string;
  repoId?: string;
}

export interface FleetRecent {
  id: string;
  path: string;
  name: string;
  lastOpened: number;
}

export function buildFleet(
  tabs: readonly FleetTab[],
  activeTabId: string | null,
  signals: Readonly<Record<string, TabSignal>>,
  recents: readonly FleetRecent[],
): FleetEntry[] {
  const entries: FleetEntry[] = [];
  const tabKeys = new Set<string>();
  for (const tab of tabs) {
    const key = normalizeRepoPathKey(tab.path) || tab.id;
    if (!key || tabKeys.has(key)) continue;
    tabKeys.add(key);
    const signal = signals[tab.id];
    entries.push({
      id: tab.id,
      key,
      path: tab.path,
      name: tab.name || tab.path,
      source: 'tab',
      active: tab.id === activeTabId,
      ...(tab.repoId ? { repoId: tab.repoId } : {}),
      ...(signal ? { signal } : {}),
      ...classify(signal),
      metrics: fleetMetrics(signal),
      ...(signal?.lastUpdatedAt ? { lastUpdatedAt: signal.lastUpdatedAt } : {}),
    });
  }
  const recentKeys = new Set<string>();
  for (const recent of recents) {
    const key = normalizeRepoPathKey(recent.path) || recent.id;
    if (!key || tabKeys.has(key) || recentKeys.has(key)) continue;
    recentKeys.add(key);
    entries.push({
      id: `recent:${recent.id}`,
      key,
      path: recent.path,
      name: recent.name || recent.path,
      source: 'recent',
      active: false,
      ...classify(undefined),
      metrics: fleetMetrics(undefined),
      lastUpdatedAt: recent.lastOpened,
    });
  }
  return entries.sort((a, b) => b.priority - a.priority || (a.source === b.source ? 0 : a.source === 'tab' ? -1 : 1) || a.name.localeCompare(b.name));
}

export type FleetFilter = 'all' | 'attention' | 'local' | 'remote' | 'conflicts' | 'recovery' | 'unknown';

export const FLEET_FILTERS: readonly FleetFilter[] = ['all', 'attention', 'local', 'remote', 'conflicts', 'recovery', 'unknown'];

export function matchesFilter(entry: FleetEntry, filter: FleetFilter): boolean {
  switch (filter) {
    case 'attention':
      return entry.state !== 'clean' && entry.state !== 'unknown';
    case 'local':
      return entry.state === 'dirty';
    case 'remote':
      return REMOTE_DRIFT.has(entry.state);
    case 'conflicts':
      return entry.state === 'conflict' || entry.state === 'potential-conflict';
    case 'recovery':
      return entry.state === 'recovery';
    case 'unknown':
      return entry.state === 'unknown';
    default:
      return true;
  }
}

export const attentionStack = (entries: readonly FleetEntry[]) =>
  entries.filter((entry) => entry.state !== 'clean').sort((a, b) => b.priority - a.priority || a.name.localeCompare(b.name));

export const STALE_AFTER_MS = 900_000;

export function observationTime(entry: FleetEntry, refreshedAt: Readonly<Record<string, number>>): number | undefined {
  const own = refreshedAt[entry.id];
  if (entry.lastUpdatedAt === undefined) return own;
  return own === undefined ? entry.lastUpdatedAt : Math.max(entry.lastUpdatedAt, own);
}

export function isStale(entry: FleetEntry, observed: number | undefined, now: number): boolean {
  if (entry.source !== 'tab' || !entry.signal) return false;
  return observed === undefined || now - observed > STALE_AFTER_MS;
}

export type Age =
  { kind: 'unknown' } | { kind: 'now' } | { kind: 'minutes'; count: number } | { kind: 'hours'; count: number } | { kind: 'date'; time: number };

export function observationAge(observed: number | undefined, now: number): Age {
  if (observed === undefined) return { kind: 'unknown' };
  const minutes = Math.max(0, Math.floor((now - observed) / 60_000));
  if (minutes < 1) return { kind: 'now' };
  if (minutes < 60) return { kind: 'minutes', count: minutes };
  const hours = Math.floor(minutes / 60);
  if (hours < 48) return { kind: 'hours', count: hours };
  return { kind: 'date', time: observed };
}

/** The attention label and hint as the table shows them, with the staleness of remote counts. */
export function shownAttention(entry: FleetEntry, stale: boolean): { label: string; hint: string } {
  if (!REMOTE_DRIFT.has(entry.state)) return { label: entry.attentionLabel, hint: entry.actionHint };
  return {
    label: `${stale ? 'Stale' : 'Local'}: ${entry.attentionLabel}`,
    hint: stale ? 'Stale local snapshot; fetch before treating upstream counts as current.' : `Local snapshot only; ${entry.actionHint}`,
  };
}

export function snapshotText(metrics: FleetMetrics): string {
  const parts = [
    ...(metrics.changeCount > 0 ? [`${metrics.changeCount} files`] : []),
    ...(metrics.submoduleDirtyCount > 0 ? [`${metrics.submoduleDirtyCount} submodules`] : []),
    ...(metrics.ahead > 0 || metrics.behind > 0 ? [`local +${metrics.ahead}/-${metrics.behind}`] : []),
    ...(metrics.potentialConflictCount > 0 ? [`${metrics.potentialConflictCount} predicted`] : []),
  ];
  return parts.length > 0 ? parts.join(' | ') : '0 / 0';
}

const text = (value: unknown) => (typeof value === 'string' && value.trim() ? value : undefined);
const flag = (value: unknown) => value === true;

/** One radar reply entry as a tab signal update; an entry with an error gives none. */
export function radarSignal(entry: Record<string, unknown>, at: number): { error: string } | { signal: Partial<TabSignal> } {
  const error = typeof entry.error === 'string' ? entry.error.trim() : '';
  if (error) return { error };
  const changeCount = number(entry.change_count);
  const submoduleDirtyCount = number(entry.submodule_dirty_count);
  const paths = Array.isArray(entry.potential_conflict_paths)
    ? entry.potential_conflict_paths.filter((path): path is string => typeof path === 'string' && path.length > 0).slice(0, 5)
    : [];
  return {
    signal: {
      dirty: flag(entry.dirty) || changeCount > 0 || submoduleDirtyCount > 0,
      changeCount,
      submoduleDirtyCount,
      ahead: number(entry.ahead),
      behind: number(entry.behind),
      hasUpstream: flag(entry.has_upstream),
      conflictActive: flag(entry.conflict_active),
      conflictCount: number(entry.conflict_count),
      conflictOperation: text(entry.conflict_operation),
      potentialConflictActive: flag(entry.potential_conflict_active),
      potentialConflictCount: number(entry.potential_conflict_count),
      potentialConflictTarget: text(entry.potential_conflict_target),
      potentialConflictPaths: paths,
      checkpointAvailable: flag(entry.checkpoint_available),
      checkpointCanUndo: flag(entry.checkpoint_can_undo),
      checkpointCanRedo: flag(entry.checkpoint_can_redo),
      checkpointOperation: text(entry.checkpoint_operation),
      checkpointResetMode: text(entry.checkpoint_reset_mode),
      lastUpdatedAt: at,
    },
  };
}

export interface RadarTab {
  id: string;
  name: string;
  repoId: string;
}

/** Applies a radar reply to the tabs it names; answers the error lines and the tabs refreshed. */
export function applyRadarReply(
  reply: unknown,
  tabs: readonly RadarTab[],
  at: number,
  setSignal: (tabId: string, signal: Partial<TabSignal>) => void,
): { errors: string[]; refreshed: string[] } {
  const list = (reply as { entries?: unknown } | null)?.entries;
  const errors: string[] = [];
  const refreshed: string[] = [];
  for (const raw of Array.isArray(list) ? list : []) {
    if (typeof raw !== 'object' || raw === null) continue;
    const entry = raw as Record<string, unknown>;
    for (const tab of tabs.filter((candidate) => candidate.repoId === entry.repo_id)) {
      const result = radarSignal(entry, at);
      if ('error' in result) {
        errors.push(`${tab.name}: ${result.error}`);
        continue;
      }
      setSignal(tab.id, result.signal);
      refreshed.push(tab.id);
    }
  }
  return { errors, refreshed };
}

/** The summary tiles' counts: everything tracked, what needs attention, the open tabs, and what was never scanned. */
export function fleetSummary(fleet: readonly FleetEntry[]): { tracked: number; attention: number; tabs: number; scan: number } {
  return {
    tracked: fleet.length,
    attention: fleet.filter((entry) => entry.state !== 'clean' && entry.state !== 'unknown').length,
    tabs: fleet.filter((entry) => entry.source === 'tab' && entry.repoId).length,
    scan: fleet.filter((entry) => entry.state === 'unknown').length,
  };
}
