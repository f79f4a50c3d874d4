// Rules that explain history before it is changed: what a drop onto a row merges, how the current
// branch relates to its upstream and base, the focused-stack filter, and the safety timeline of
// restore points and reflog movements. Pure functions.
import { WIP_NODE_ID, type HistoryEntry } from '../session/history/historyEntries';
import type { BranchDetail, ReflogEntry } from '../session/refs/referenceRecords';
import { restorePointKey, restorePointLabel, type RestorePoint } from '../session/tabs/repoTabs';

export const REF_DRAG_TYPE = 'application/x-ostrel-ref';
export const COMMIT_DRAG_TYPE = 'application/x-ostrel-commit';
export const POINTER_DRAG_THRESHOLD_PX = 6;

const shortName = (ref: string) => ref.replace(/^refs\/(heads|remotes|tags)\//, '');

export type DragSourceType = 'Tag' | 'Remote branch' | 'Local branch' | 'Commit' | 'Ref';

export function dragSourceType(source: string): DragSourceType {
  if (source.startsWith('refs/tags/')) return 'Tag';
  if (source.startsWith('refs/remotes/')) return 'Remote branch';
  if (source.startsWith('refs/heads/')) return 'Local branch';
  if (/^[0-9a-f]{7,40}$/i.test(source) || source.startsWith('commit-')) return 'Commit';
  return 'Ref';
}

export const dragSourceLabel = (source: string) => (dragSourceType(source) === 'Commit' ? source.slice(0, 12) : shortName(source));

export type DropDecision = { kind: 'merge'; source: string } | { kind: 'notice'; tone: 'info' | 'error'; message: string; durationMs: number };

export const NO_PAYLOAD_MESSAGE = 'Drop failed: Ostrel did not receive a dragged ref or commit payload. Enable history DnD debug logs if this repeats.';
export const SAME_ROW_MESSAGE = 'Drop onto a different commit to start a merge preview.';
export const NO_TARGET_MESSAGE = 'Drop the commit onto a different commit row to start a guarded merge preview.';

/** What a drop of a source onto a row does: merge it into the current branch, or say why not. */
export function decideDrop(source: string | null | undefined, targetId: string | null, head: string | null): DropDecision {
  if (!source) return { kind: 'notice', tone: 'error', message: NO_PAYLOAD_MESSAGE, durationMs: 6000 };
  if (!targetId || targetId === WIP_NODE_ID) return { kind: 'notice', tone: 'info', message: NO_TARGET_MESSAGE, durationMs: 4500 };
  if (source === targetId) return { kind: 'notice', tone: 'info', message: SAME_ROW_MESSAGE, durationMs: 4000 };
  if (head && (source === head || shortName(source) === shortName(head)) && dragSourceType(source) !== 'Commit') {
    return { kind: 'notice', tone: 'info', message: `${shortName(head)} is already the current ref. Nothing to merge.`, durationMs: 4000 };
  }
  return { kind: 'merge', source };
}

/** The drag payload in order of trust: reference, then commit, then plain text, then memory. */
export function dropSource(read: (type: string) => string, remembered: string | null): string | null {
  return read(REF_DRAG_TYPE) || read(COMMIT_DRAG_TYPE) || read('text/plain') || remembered || null;
}

export type StackRole = 'current' | 'upstream' | 'base' | 'related';
export interface StackNode {
  ref: string;
  label: string;
  role: StackRole;
  relation: string;
  ahead: number;
  behind: number;
  isRemote: boolean;
}

export interface StackAnalysis {
  current?: BranchDetail;
  upstream?: BranchDetail;
  base?: BranchDetail;
  related: BranchDetail[];
  nodes: StackNode[];
  risk: 'high' | 'medium' | 'low';
  summary: string;
  guidance: string;
  hasStackSignals: boolean;
}

export const DEFAULT_BASE_NAMES = ['main', 'master', 'develop', 'dev', 'trunk'];

export function analyzeBranchStack(local: readonly BranchDetail[], remote: readonly BranchDetail[], head: string | null): StackAnalysis {
  const all = [...local, ...remote];
  const current =
    local.find((branch) => branch.isActive) ??
    local.find((branch) => branch.fullRef === head) ??
    (head ? local.find((branch) => branch.shortName === shortName(head)) : undefined);
  const byName = (name: string | undefined) =>
    name ? all.find((branch) => branch.fullRef === name || branch.shortName === name || branch.shortName === shortName(name)) : undefined;
  const upstream = current ? (byName(current.upstream) ?? byName(current.counterpartRef)) : undefined;
  let base: BranchDetail | undefined;
  for (const name of DEFAULT_BASE_NAMES) {
    const found = local.find((branch) => branch.shortName === name);
    if (found && found !== current) {
      base = found;
      break;
    }
  }
  if (!base) {
    for (const name of DEFAULT_BASE_NAMES) {
      const found = remote.find((branch) => branch.shortName.endsWith(`/${name}`));
      if (found && found !== current) {
        base = found;
        break;
      }
    }
  }
  const isCurrent = (name: string | undefined) => Boolean(current && name && (name === current.fullRef || name === current.shortName));
  const related = all
    .filter((branch) => branch !== current && branch !== upstream && branch !== base)
    .filter(
      (branch) =>
        isCurrent(branch.upstream) ||
        isCurrent(branch.counterpartRef) ||
        (current?.trackedBy ?? []).some((name) => name === branch.fullRef || name === branch.shortName) ||
        branch.trackedBy.some((name) => isCurrent(name)) ||
        (base !== undefined && (branch.upstream === base.fullRef || branch.upstream === base.shortName)),
    )
    .slice(0, 5);
  const node = (branch: BranchDetail, role: StackRole): StackNode => ({
    ref: branch.fullRef,
    label: branch.shortName,
    role,
    relation: branch.relation,
    ahead: Math.max(0, branch.ahead),
    behind: Math.max(0, branch.behind),
    isRemote: branch.isRemote,
  });
  const nodes: StackNode[] = [];
  const seen = new Set<string>();
  for (const [branch, role] of [
    [current, 'current'],
    [upstream, 'upstream'],
    [base, 'base'],
    ...related.map((branch) => [branch, 'related'] as const),
  ] as Array<[BranchDetail | undefined, StackRole]>) {
    if (branch && !seen.has(branch.fullRef)) {
      seen.add(branch.fullRef);
      nodes.push(node(branch, role));
    }
  }
  const ahead = Math.max(0, current?.ahead ?? 0);
  const behind = Math.max(0, current?.behind ?? 0);
  let risk: StackAnalysis['risk'];
  if (!current) risk = 'medium';
  else if (current.relation === 'tracked-diverged' || (ahead > 0 && behind > 0)) risk = 'high';
  else if (['local-only', 'paired-untracked'].includes(current.relation) || behind > 0 || upstream?.relation === 'remote-only' || related.length > 0)
    risk = 'medium';
  else risk = 'low';
  const label = current?.shortName ?? (head ? shortName(head) : 'detached HEAD');
  const upstreamLabel = upstream?.shortName ?? 'no upstream';
  const baseLabel = base?.shortName ?? 'base branch';
  const plural = (n: number) => (n === 1 ? '' : 's');
  let summary: string;
  let guidance: string;
  if (!current) {
    summary = 'Detached or unknown branch context';
    guidance = 'Use refs, Safety Timeline and compare flows before rewriting history from this state.';
  } else if (ahead > 0 && behind > 0) {
    summary = `${label} diverged from ${upstreamLabel}`;
    guidance = 'Create a restore point, inspect incoming/outgoing commits, then choose rebase or merge with the guarded flow.';
  } else if (ahead > 0) {
    summary = `${label} has ${ahead} local commit${plural(ahead)} over ${upstreamLabel}`;
    guidance = 'Good candidate for review, stacked-branch explanation, or publish after checking the diff against base.';
  } else if (behind > 0) {
    summary = `${label} is ${behind} commit${plural(behind)} behind ${upstreamLabel}`;
    guidance = 'Pull, rebase or compare with upstream before adding more commits.';
  } else {
    summary = `${label} is aligned with ${baseLabel}`;
    guidance =
      related.length > 0
        ? 'Related branches are visible below so you can decide whether this is a stack or independent work.'
        : 'No stacked branch signals detected from local refs. Use compare or drag/drop for explicit operations.';
  }
  return { current, upstream, base, related, nodes, risk, summary, guidance, hasStackSignals: nodes.length > 1 };
}

export interface FocusedStack {
  entries: HistoryEntry[];
  focusedIds: Set<string>;
  stackRefs: string[];
  hiddenCount: number;
  matchedEndpointCount: number;
}

/** Only the commits reachable from the stack's references, stopping at the base. */
export function focusStackEntries(entries: readonly HistoryEntry[], stack: StackAnalysis): FocusedStack {
  const stackRefs = [...new Set(stack.nodes.map((node) => node.ref))];
  const unchanged: FocusedStack = { entries: entries as HistoryEntry[], focusedIds: new Set(), stackRefs, hiddenCount: 0, matchedEndpointCount: 0 };
  if (stackRefs.length === 0 || entries.length === 0) return unchanged;
  const carries = (entry: HistoryEntry, ref: string) =>
    entry.refs.some((name) => name === ref || shortName(name).toLowerCase() === shortName(ref).toLowerCase());
  const endpoints = entries.filter((entry) => stackRefs.some((ref) => carries(entry, ref)));
  const baseRef = stack.base?.fullRef;
  const isBase = (entry: HistoryEntry) => baseRef !== undefined && carries(entry, baseRef);
  const byId = new Map(entries.map((entry) => [entry.id, entry]));
  const visited = new Set<string>();
  for (const endpoint of endpoints) {
    const pending = [endpoint];
    while (pending.length > 0) {
      const entry = pending.pop()!;
      if (visited.has(entry.id)) continue;
      visited.add(entry.id);
      if (isBase(entry)) continue;
      for (const parent of entry.parents) {
        const next = byId.get(parent);
        if (next && !visited.has(parent)) pending.push(next);
      }
    }
  }
  if (visited.size === 0) return unchanged;
  const kept = entries.filter((entry) => visited.has(entry.id));
  return { entries: kept, focusedIds: visited, stackRefs, hiddenCount: entries.length - kept.length, matchedEndpointCount: endpoints.length };
}

export type SafetySeverity = 'warning' | 'attention' | 'info';
export interface SafetyEvent {
  id: string;
  source: 'restore_point' | 'reflog';
  severity: SafetySeverity;
  title: string;
  summary: string;
  timestamp: number;
  beforeCommit?: string;
  afterCommit?: string;
  restorePoint?: RestorePoint;
  reflog?: ReflogEntry;
}

export const SAFETY_EVENT_LIMIT = 24;
const short = (commit: string | undefined) => (commit ? commit.slice(0, 7) : 'unknown');

export function reflogSeverity(message: string): SafetySeverity {
  if (/reset|rebase|merge|cherry-pick|revert/i.test(message)) return 'warning';
  if (/checkout|commit/i.test(message)) return 'attention';
  return 'info';
}

const seconds = (value: unknown) => {
  if (typeof value === 'number') return value;
  const parsed = typeof value === 'string' ? Date.parse(value) : NaN;
  return Number.isFinite(parsed) ? parsed / 1000 : 0;
};

/** Restore points and HEAD reflog movements, newest first, the first 24. */
export function buildSafetyEvents(restorePoints: readonly RestorePoint[], reflog: readonly ReflogEntry[], limit = SAFETY_EVENT_LIMIT): SafetyEvent[] {
  const events: SafetyEvent[] = [];
  const seen = new Set<string>();
  for (const point of restorePoints) {
    const key = restorePointKey(point);
    if (seen.has(key)) continue;
    seen.add(key);
    const canUndo = point.can_undo === true;
    const canRedo = point.can_redo === true;
    const label =
      typeof point.surgery_label === 'string' && point.surgery_label
        ? point.surgery_label
        : `${restorePointLabel(point.operation, point.reset_mode)} restore point`;
    events.push({
      id: `restore:${key}`,
      source: 'restore_point',
      severity: canUndo || canRedo ? 'warning' : 'attention',
      title: label,
      summary: `${canUndo ? 'Undo available' : canRedo ? 'Redo available' : 'Comparison available'}: ${short(point.before_commit)} -> ${short(point.after_commit)}`,
      timestamp: seconds(point.created_at),
      beforeCommit: point.before_commit,
      afterCommit: point.after_commit,
      restorePoint: point,
    });
  }
  for (const entry of reflog) {
    events.push({
      id: `reflog:${entry.refName}:${entry.index}:${entry.newCommit}`,
      source: 'reflog',
      severity: reflogSeverity(entry.message),
      title: `${entry.refName}@{${entry.index}}`,
      summary: entry.message || 'HEAD movement recorded by reflog',
      timestamp: entry.timestamp,
      beforeCommit: entry.oldCommit,
      afterCommit: entry.newCommit,
      reflog: entry,
    });
  }
  return events.sort((a, b) => b.timestamp - a.timestamp).slice(0, limit);
}

/** "recovery/head-before-3-abc1234". */
export const rescueBranchName = (side: 'before' | 'after', index: number, commit: string) => `recovery/head-${side}-${index}-${commit.slice(0, 7)}`;

export interface WorktreeView {
  name: string;
  path: string;
  headRef: string | null;
  commit: string;
  dirty: boolean;
  locked: boolean;
  ahead: number | null;
  behind: number | null;
}

const field = (record: Record<string, unknown>, ...names: string[]) => {
  for (const name of names) if (typeof record[name] === 'string' && record[name]) return record[name] as string;
  return '';
};
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? Math.max(0, value) : null);

/** The worktrees other than the main one, read from the store's loose records. */
export function parallelWorktrees(items: ReadonlyArray<Record<string, unknown>>): WorktreeView[] {
  return items
    .filter((item) => item.is_main !== true && item.isMain !== true)
    .map((item) => {
      const path = field(item, 'path');
      const head = field(item, 'head', 'branch');
      return {
        name: field(item, 'name') || path.split(/[\\/]/).filter(Boolean).pop() || path,
        path,
        headRef: head && !/^[0-9a-f]{40}$/i.test(head) ? head : null,
        commit: field(item, 'head_oid', 'commit', 'oid'),
        dirty: item.is_dirty === true,
        locked: item.locked === true || item.is_locked === true,
        ahead: item.counts_available === false ? null : count(item.ahead),
        behind: item.counts_available === false ? null : count(item.behind),
      };
    });
}

/** The loaded entry a worktree's head points to: by commit id (either may be abbreviated), else by its head reference. */
export function worktreeEntry(worktree: Pick<WorktreeView, 'headRef' | 'commit'>, entries: readonly HistoryEntry[]): HistoryEntry | undefined {
  const commit = worktree.commit.toLowerCase();
  if (commit) {
    const found = entries.find((entry) => entry.id !== WIP_NODE_ID && (entry.id.startsWith(commit) || commit.startsWith(entry.id)));
    if (found) return found;
  }
  if (!worktree.headRef) return undefined;
  const ref = shortName(worktree.headRef);
  return entries.find((entry) => entry.refs.some((name) => name === worktree.headRef || shortName(name) === ref));
}

/** Rows carrying a worktree head, by their references' short names or their id. */
export function worktreesByRow(worktrees: readonly WorktreeView[], entries: readonly HistoryEntry[]): Map<string, WorktreeView[]> {
  const rows = new Map<string, WorktreeView[]>();
  for (const worktree of worktrees) {
    const ref = worktree.headRef ? shortName(worktree.headRef) : null;
    for (const entry of entries) {
      if (entry.id === WIP_NODE_ID) continue;
      const byRef = ref !== null && entry.refs.some((name) => shortName(name) === ref);
      const byId = worktree.commit !== '' && entry.id === worktree.commit;
      if (byRef || byId) rows.set(entry.id, [...(rows.get(entry.id) ?? []), worktree]);
    }
  }
  return rows;
}
