// What each tab's three signals show: badge text, tone and tooltip, from the stored tab signal.
import { restorePointLabel } from './repoTabs';
import type { TabSignal } from './tabSignals';

export type BadgeTone = 'danger' | 'warning' | 'upstream' | 'accent' | 'none';

export interface Badge {
  text: string;
  tone: BadgeTone;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export const hasConflict = (s: TabSignal) => s.conflictActive === true || (s.conflictCount ?? 0) > 0;
export const needsAttention = (s: TabSignal) => hasConflict(s) || s.dirty || (s.submoduleDirtyCount ?? 0) > 0 || s.changedSinceSeen;
export const hasRemoteDrift = (s: TabSignal) => s.ahead > 0 || s.behind > 0 || s.hasUpstream === false;
export const trackingKnown = (s: TabSignal) => s.hasUpstream === true || s.hasUpstream === false || s.ahead > 0 || s.behind > 0;

export function localBadge(signal: TabSignal | undefined): Badge {
  if (!signal) return { text: '', tone: 'none' };
  const submodules = signal.submoduleDirtyCount ?? 0;
  if (hasConflict(signal)) return { text: 'conflict', tone: 'danger' };
  if (submodules > 0 && signal.changeCount <= 0) return { text: `${submodules} sm`, tone: 'warning' };
  if (signal.dirty && signal.changeCount > 0) return { text: `${signal.changeCount} chg`, tone: 'warning' };
  if (signal.dirty) return { text: 'dirty', tone: 'warning' };
  if (signal.changedSinceSeen) return { text: 'new', tone: 'warning' };
  return { text: '', tone: needsAttention(signal) ? 'warning' : 'none' };
}

export function remoteBadge(signal: TabSignal | undefined): Badge {
  if (!signal) return { text: '', tone: 'none' };
  if (signal.hasUpstream === false) return { text: 'pub', tone: 'warning' };
  const tone: BadgeTone = signal.behind > 0 ? 'upstream' : 'accent';
  if (signal.ahead > 0 || signal.behind > 0) return { text: `+${signal.ahead}/-${signal.behind}`, tone };
  return { text: '', tone: hasRemoteDrift(signal) ? tone : 'none' };
}

export function recoveryBadge(signal: TabSignal | undefined): Badge & { clickable: boolean } {
  if (signal?.checkpointCanRedo) return { text: 'redo', tone: 'warning', clickable: true };
  if (signal?.checkpointCanUndo) return { text: 'undo', tone: 'accent', clickable: true };
  if (signal?.checkpointAvailable) return { text: 'ckpt', tone: 'accent', clickable: true };
  return { text: '', tone: 'none', clickable: false };
}

const checkpointLabel = (s: TabSignal) => restorePointLabel(s.checkpointOperation, s.checkpointResetMode).toLowerCase();
const hasLocalWork = (s: TabSignal) => s.dirty || s.changeCount > 0 || (s.submoduleDirtyCount ?? 0) > 0;

export function localTooltip(name: string, signal: TabSignal | undefined): string {
  if (!signal) return `${name}: no local signal yet`;
  if (hasConflict(signal)) {
    const n = signal.conflictCount ?? 0;
    const during = n >= 1 ? ` during ${signal.conflictOperation || 'conflict operation'}` : '';
    return `${name}: ${n} conflict${n === 1 ? '' : 's'}${during}`;
  }
  const submodules = signal.submoduleDirtyCount ?? 0;
  if (hasLocalWork(signal)) {
    const parts: string[] = [];
    if (signal.dirty || signal.changeCount > 0) parts.push(signal.changeCount > 0 ? `${signal.changeCount} local changes` : 'local changes');
    if (submodules > 0) parts.push(plural(submodules, 'dirty submodule'));
    return `${name}: ${parts.join(' | ')}`;
  }
  if (signal.changedSinceSeen) return `${name}: history changed since last view`;
  return `${name}: local tree is clean`;
}

export function remoteTooltip(name: string, signal: TabSignal | undefined): string {
  if (!signal) return `${name}: no remote signal yet`;
  if (!trackingKnown(signal)) return `${name}: remote status still loading | wait for tracking data before trusting sync state`;
  if (signal.hasUpstream === false) {
    const next = hasLocalWork(signal) ? 'commit the work you want to share, then publish or set upstream' : 'publish or set upstream next';
    return `${name}: branch is local only and still needs publishing or an upstream | ${next}`;
  }
  const start = `${name}: +${signal.ahead}/-${signal.behind} vs upstream | `;
  if (signal.ahead > 0 && signal.behind > 0) return `${start}fetch and reconcile divergence before continuing`;
  if (signal.behind > 0) return `${start}pull or rebase before more local work`;
  if (signal.ahead > 0) return `${start}push when ready`;
  return `${name}: remote is up to date`;
}

export function recoveryTooltip(name: string, signal: TabSignal | undefined, clickHint: string): string {
  const badge = recoveryBadge(signal);
  if (!signal || !badge.clickable) return `${name}: no recovery checkpoint ready`;
  const label = checkpointLabel(signal);
  const text = signal.checkpointCanRedo
    ? `${name}: redo available for ${label}`
    : signal.checkpointCanUndo
      ? `${name}: undo available for ${label}`
      : `${name}: ${label} checkpoint recorded`;
  return `${text}${clickHint}`;
}

export function tabTooltip(name: string, signal: TabSignal | undefined, active: boolean): string {
  if (active) return `${name}: active repository`;
  if (!signal) return `${name}: no dashboard signal yet`;
  const facts: string[] = [];
  if (hasConflict(signal)) facts.push(plural(signal.conflictCount ?? 0, 'conflict'));
  if (signal.dirty || signal.changeCount > 0) facts.push(signal.changeCount > 0 ? `${signal.changeCount} local changes` : 'local changes');
  if ((signal.submoduleDirtyCount ?? 0) > 0) facts.push(plural(signal.submoduleDirtyCount ?? 0, 'dirty submodule'));
  if (signal.hasUpstream === false) {
    facts.push(hasLocalWork(signal) ? 'branch not published yet; commit the work you want to share, then publish or set upstream' : 'branch not published yet; publish or set upstream next');
  } else if (!trackingKnown(signal)) {
    facts.push('remote status still loading; wait for tracking data before trusting sync state');
  } else if (signal.ahead > 0 || signal.behind > 0) {
    const start = `+${signal.ahead}/-${signal.behind} vs upstream; `;
    facts.push(start + (signal.ahead > 0 && signal.behind > 0 ? 'fetch and reconcile divergence' : signal.behind > 0 ? 'pull or rebase next' : 'push when ready'));
  }
  if (signal.checkpointCanRedo) facts.push(`redo available for ${checkpointLabel(signal)}`);
  else if (signal.checkpointCanUndo) facts.push(`undo available for ${checkpointLabel(signal)}`);
  else if (signal.checkpointAvailable) facts.push(`checkpoint recorded for ${checkpointLabel(signal)}`);
  if (signal.changedSinceSeen) facts.push('history changed since last view');
  return facts.length ? `${name}: ${facts.join(' | ')}` : `${name}: clean`;
}

/** The next tab from a key on a focused tab, wrapping around; undefined for other keys. */
export function tabKeyTarget(key: string, index: number, count: number): number | undefined {
  if (count === 0) return undefined;
  switch (key) {
    case 'ArrowLeft':
      return (index - 1 + count) % count;
    case 'ArrowRight':
      return (index + 1) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    case 'Enter':
    case ' ':
      return index;
    default:
      return undefined;
  }
}
