// What each tab's three signals show: badge text, tone and tooltip, from the stored tab signal.
import { createIntl, type MessageDescriptor } from 'react-intl';
import { restorePointLabel } from '../../session/tabs/repoTabs';
import type { TabSignal } from '../../session/tabs/tabSignals';

export type BadgeTone = 'danger' | 'warning' | 'upstream' | 'accent' | 'none';

export interface Badge {
  text: string;
  tone: BadgeTone;
}

/** Formats one message; the views pass the interface's, tests get English. */
export type Say = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;
const english = createIntl({ locale: 'en', messages: {}, onError: () => {} });
const inEnglish: Say = (descriptor, values) => english.formatMessage(descriptor, values);

// The short words on the tab badges.
const B = {
  conflict: { id: 'topChrome.tabs.badge.conflict', defaultMessage: 'conflict' },
  submodules: { id: 'topChrome.tabs.badge.dirtySubmodules', defaultMessage: '{count} sm' },
  changes: { id: 'topChrome.tabs.badge.changes', defaultMessage: '{count} chg' },
  dirty: { id: 'topChrome.tabs.badge.dirty', defaultMessage: 'dirty' },
  changed: { id: 'topChrome.tabs.badge.changedSinceSeen', defaultMessage: 'new' },
  publish: { id: 'topChrome.tabs.badge.publish', defaultMessage: 'pub' },
  redo: { id: 'topChrome.tabs.badge.redo', defaultMessage: 'redo' },
  undo: { id: 'topChrome.tabs.badge.undo', defaultMessage: 'undo' },
  checkpoint: { id: 'topChrome.tabs.badge.checkpoint', defaultMessage: 'ckpt' },
} as const;

export const hasConflict = (s: TabSignal) => s.conflictActive === true || (s.conflictCount ?? 0) > 0;
export const needsAttention = (s: TabSignal) => hasConflict(s) || s.dirty || (s.submoduleDirtyCount ?? 0) > 0 || s.changedSinceSeen;
export const hasRemoteDrift = (s: TabSignal) => s.ahead > 0 || s.behind > 0 || s.hasUpstream === false;
export const trackingKnown = (s: TabSignal) => s.hasUpstream === true || s.hasUpstream === false || s.ahead > 0 || s.behind > 0;

export function localBadge(signal: TabSignal | undefined, say: Say = inEnglish): Badge {
  if (!signal) return { text: '', tone: 'none' };
  const submodules = signal.submoduleDirtyCount ?? 0;
  if (hasConflict(signal)) return { text: say(B.conflict), tone: 'danger' };
  if (submodules > 0 && signal.changeCount <= 0) return { text: say(B.submodules, { count: submodules }), tone: 'warning' };
  if (signal.dirty && signal.changeCount > 0) return { text: say(B.changes, { count: signal.changeCount }), tone: 'warning' };
  if (signal.dirty) return { text: say(B.dirty), tone: 'warning' };
  if (signal.changedSinceSeen) return { text: say(B.changed), tone: 'warning' };
  return { text: '', tone: needsAttention(signal) ? 'warning' : 'none' };
}

export function remoteBadge(signal: TabSignal | undefined, say: Say = inEnglish): Badge {
  if (!signal) return { text: '', tone: 'none' };
  if (signal.hasUpstream === false) return { text: say(B.publish), tone: 'warning' };
  const tone: BadgeTone = signal.behind > 0 ? 'upstream' : 'accent';
  if (signal.ahead > 0 || signal.behind > 0) return { text: `+${signal.ahead}/-${signal.behind}`, tone };
  return { text: '', tone: hasRemoteDrift(signal) ? tone : 'none' };
}

export function recoveryBadge(signal: TabSignal | undefined, say: Say = inEnglish): Badge & { clickable: boolean } {
  if (signal?.checkpointCanRedo) return { text: say(B.redo), tone: 'warning', clickable: true };
  if (signal?.checkpointCanUndo) return { text: say(B.undo), tone: 'accent', clickable: true };
  if (signal?.checkpointAvailable) return { text: say(B.checkpoint), tone: 'accent', clickable: true };
  return { text: '', tone: 'none', clickable: false };
}

const checkpointLabel = (s: TabSignal) => restorePointLabel(s.checkpointOperation, s.checkpointResetMode).toLowerCase();
const hasLocalWork = (s: TabSignal) => s.dirty || s.changeCount > 0 || (s.submoduleDirtyCount ?? 0) > 0;

const T = {
  named: { id: 'topChrome.tabs.signal.named', defaultMessage: '{name}: {facts}' },
  noLocal: { id: 'topChrome.tabs.signal.noLocal', defaultMessage: '{name}: no local signal yet' },
  conflicts: { id: 'topChrome.tabs.signal.conflicts', defaultMessage: '{count, plural, one {# conflict} other {# conflicts}}' },
  conflictsDuring: { id: 'topChrome.tabs.signal.conflictsDuring', defaultMessage: '{count, plural, one {# conflict} other {# conflicts}} during {operation}' },
  conflictOperation: { id: 'topChrome.tabs.signal.conflictOperation', defaultMessage: 'conflict operation' },
  localChangeCount: { id: 'topChrome.tabs.signal.localChangeCount', defaultMessage: '{count, plural, one {# local change} other {# local changes}}' },
  localChanges: { id: 'topChrome.tabs.signal.localChanges', defaultMessage: 'local changes' },
  dirtySubmodules: { id: 'topChrome.tabs.signal.dirtySubmodules', defaultMessage: '{count, plural, one {# dirty submodule} other {# dirty submodules}}' },
  historyChanged: { id: 'topChrome.tabs.signal.historyChanged', defaultMessage: 'history changed since last view' },
  localClean: { id: 'topChrome.tabs.signal.localClean', defaultMessage: '{name}: local tree is clean' },
  noRemote: { id: 'topChrome.tabs.signal.noRemote', defaultMessage: '{name}: no remote signal yet' },
  remoteLoading: {
    id: 'topChrome.tabs.signal.remoteLoading',
    defaultMessage: '{name}: remote status still loading | wait for tracking data before trusting sync state',
  },
  localOnly: { id: 'topChrome.tabs.signal.localOnly', defaultMessage: '{name}: branch is local only and still needs publishing or an upstream | {next}' },
  nextCommit: { id: 'topChrome.tabs.signal.nextCommit', defaultMessage: 'commit the work you want to share, then publish or set upstream' },
  nextPublish: { id: 'topChrome.tabs.signal.nextPublish', defaultMessage: 'publish or set upstream next' },
  counts: { id: 'topChrome.tabs.signal.counts', defaultMessage: '{name}: +{ahead}/-{behind} vs upstream | {advice}' },
  diverged: { id: 'topChrome.tabs.signal.diverged', defaultMessage: 'fetch and reconcile divergence before continuing' },
  behind: { id: 'topChrome.tabs.signal.behind', defaultMessage: 'pull or rebase before more local work' },
  ahead: { id: 'topChrome.tabs.signal.ahead', defaultMessage: 'push when ready' },
  upToDate: { id: 'topChrome.tabs.signal.upToDate', defaultMessage: '{name}: remote is up to date' },
  noCheckpoint: { id: 'topChrome.tabs.signal.noCheckpoint', defaultMessage: '{name}: no recovery checkpoint ready' },
  redo: { id: 'topChrome.tabs.signal.redo', defaultMessage: 'redo available for {label}' },
  undo: { id: 'topChrome.tabs.signal.undo', defaultMessage: 'undo available for {label}' },
  recorded: { id: 'topChrome.tabs.signal.recorded', defaultMessage: '{name}: {label} checkpoint recorded' },
  active: { id: 'topChrome.tabs.signal.active', defaultMessage: '{name}: active repository' },
  noDashboard: { id: 'topChrome.tabs.signal.noDashboard', defaultMessage: '{name}: no dashboard signal yet' },
  notPublishedWork: {
    id: 'topChrome.tabs.signal.notPublishedWork',
    defaultMessage: 'branch not published yet; commit the work you want to share, then publish or set upstream',
  },
  notPublished: { id: 'topChrome.tabs.signal.notPublished', defaultMessage: 'branch not published yet; publish or set upstream next' },
  loadingFact: { id: 'topChrome.tabs.signal.loadingFact', defaultMessage: 'remote status still loading; wait for tracking data before trusting sync state' },
  countsFact: { id: 'topChrome.tabs.signal.countsFact', defaultMessage: '+{ahead}/-{behind} vs upstream; {advice}' },
  divergedFact: { id: 'topChrome.tabs.signal.divergedFact', defaultMessage: 'fetch and reconcile divergence' },
  behindFact: { id: 'topChrome.tabs.signal.behindFact', defaultMessage: 'pull or rebase next' },
  recordedFact: { id: 'topChrome.tabs.signal.recordedFact', defaultMessage: 'checkpoint recorded for {label}' },
  clean: { id: 'topChrome.tabs.signal.clean', defaultMessage: '{name}: clean' },
} satisfies Record<string, MessageDescriptor>;

export function localTooltip(name: string, signal: TabSignal | undefined, say: Say = inEnglish): string {
  if (!signal) return say(T.noLocal, { name });
  if (hasConflict(signal)) {
    const count = signal.conflictCount ?? 0;
    const facts = count >= 1 ? say(T.conflictsDuring, { count, operation: signal.conflictOperation || say(T.conflictOperation) }) : say(T.conflicts, { count });
    return say(T.named, { name, facts });
  }
  const submodules = signal.submoduleDirtyCount ?? 0;
  if (hasLocalWork(signal)) {
    const parts: string[] = [];
    if (signal.dirty || signal.changeCount > 0)
      parts.push(signal.changeCount > 0 ? say(T.localChangeCount, { count: signal.changeCount }) : say(T.localChanges));
    if (submodules > 0) parts.push(say(T.dirtySubmodules, { count: submodules }));
    return say(T.named, { name, facts: parts.join(' | ') });
  }
  if (signal.changedSinceSeen) return say(T.named, { name, facts: say(T.historyChanged) });
  return say(T.localClean, { name });
}

export function remoteTooltip(name: string, signal: TabSignal | undefined, say: Say = inEnglish): string {
  if (!signal) return say(T.noRemote, { name });
  if (!trackingKnown(signal)) return say(T.remoteLoading, { name });
  if (signal.hasUpstream === false) return say(T.localOnly, { name, next: say(hasLocalWork(signal) ? T.nextCommit : T.nextPublish) });
  const counts = (advice: MessageDescriptor) => say(T.counts, { name, ahead: signal.ahead, behind: signal.behind, advice: say(advice) });
  if (signal.ahead > 0 && signal.behind > 0) return counts(T.diverged);
  if (signal.behind > 0) return counts(T.behind);
  if (signal.ahead > 0) return counts(T.ahead);
  return say(T.upToDate, { name });
}

export function recoveryTooltip(name: string, signal: TabSignal | undefined, clickHint: string, say: Say = inEnglish): string {
  const badge = recoveryBadge(signal);
  if (!signal || !badge.clickable) return say(T.noCheckpoint, { name });
  const label = checkpointLabel(signal);
  const text = signal.checkpointCanRedo
    ? say(T.named, { name, facts: say(T.redo, { label }) })
    : signal.checkpointCanUndo
      ? say(T.named, { name, facts: say(T.undo, { label }) })
      : say(T.recorded, { name, label });
  return `${text}${clickHint}`;
}

export function tabTooltip(name: string, signal: TabSignal | undefined, active: boolean, say: Say = inEnglish): string {
  if (active) return say(T.active, { name });
  if (!signal) return say(T.noDashboard, { name });
  const facts: string[] = [];
  if (hasConflict(signal)) facts.push(say(T.conflicts, { count: signal.conflictCount ?? 0 }));
  if (signal.dirty || signal.changeCount > 0) facts.push(signal.changeCount > 0 ? say(T.localChangeCount, { count: signal.changeCount }) : say(T.localChanges));
  if ((signal.submoduleDirtyCount ?? 0) > 0) facts.push(say(T.dirtySubmodules, { count: signal.submoduleDirtyCount ?? 0 }));
  if (signal.hasUpstream === false) {
    facts.push(say(hasLocalWork(signal) ? T.notPublishedWork : T.notPublished));
  } else if (!trackingKnown(signal)) {
    facts.push(say(T.loadingFact));
  } else if (signal.ahead > 0 || signal.behind > 0) {
    const advice = signal.ahead > 0 && signal.behind > 0 ? T.divergedFact : signal.behind > 0 ? T.behindFact : T.ahead;
    facts.push(say(T.countsFact, { ahead: signal.ahead, behind: signal.behind, advice: say(advice) }));
  }
  if (signal.checkpointCanRedo) facts.push(say(T.redo, { label: checkpointLabel(signal) }));
  else if (signal.checkpointCanUndo) facts.push(say(T.undo, { label: checkpointLabel(signal) }));
  else if (signal.checkpointAvailable) facts.push(say(T.recordedFact, { label: checkpointLabel(signal) }));
  if (signal.changedSinceSeen) facts.push(say(T.historyChanged));
  return facts.length ? say(T.named, { name, facts: facts.join(' | ') }) : say(T.clean, { name });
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
