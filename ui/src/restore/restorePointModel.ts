// What the restore point dialog shows, as pure functions: the recovery state, the plan pills, the
// history list and whether the restore point shown is still the repository's latest one.
import type { MessageDescriptor } from '../shared/messages';
import { restorePointKey, type RestorePoint } from '../session/tabs/repoTabs';

export type RecoveryKind = 'both' | 'undo' | 'redo' | 'compare';

export const recoveryKind = (point: RestorePoint): RecoveryKind =>
  point.can_undo === true ? (point.can_redo === true ? 'both' : 'undo') : point.can_redo === true ? 'redo' : 'compare';

type OperationKind = 'hardReset' | 'softReset' | 'mixedReset' | 'interactiveRebase' | 'cherryPick' | 'revert' | 'merge' | 'rebase';

function operationKind(point: RestorePoint): OperationKind {
  switch (point.operation) {
    case 'reset':
      return point.reset_mode === 'hard' ? 'hardReset' : point.reset_mode === 'soft' ? 'softReset' : 'mixedReset';
    case 'interactive-rebase':
      return 'interactiveRebase';
    case 'cherry-pick':
      return 'cherryPick';
    case 'revert':
    case 'merge':
      return point.operation;
    default:
      return 'rebase';
  }
}

const OPERATION_LABELS: Record<OperationKind, MessageDescriptor> = {
  hardReset: { id: 'rebaseCheckpoint.operation.hardReset', defaultMessage: 'Hard reset' },
  softReset: { id: 'rebaseCheckpoint.operation.softReset', defaultMessage: 'Soft reset' },
  mixedReset: { id: 'rebaseCheckpoint.operation.mixedReset', defaultMessage: 'Mixed reset' },
  interactiveRebase: { id: 'rebaseCheckpoint.operation.interactiveRebase', defaultMessage: 'Interactive rebase' },
  cherryPick: { id: 'rebaseCheckpoint.operation.cherryPick', defaultMessage: 'Cherry-pick' },
  revert: { id: 'rebaseCheckpoint.operation.revert', defaultMessage: 'Revert' },
  merge: { id: 'rebaseCheckpoint.operation.merge', defaultMessage: 'Merge' },
  rebase: { id: 'rebaseCheckpoint.operation.rebase', defaultMessage: 'Rebase' },
};

// Inside a sentence English writes the label in lower case; other languages keep their own case.
const OPERATIONS_IN_SENTENCE: Record<OperationKind, MessageDescriptor> = {
  hardReset: { id: 'rebaseCheckpoint.operationInSentence.hardReset', defaultMessage: 'hard reset' },
  softReset: { id: 'rebaseCheckpoint.operationInSentence.softReset', defaultMessage: 'soft reset' },
  mixedReset: { id: 'rebaseCheckpoint.operationInSentence.mixedReset', defaultMessage: 'mixed reset' },
  interactiveRebase: { id: 'rebaseCheckpoint.operationInSentence.interactiveRebase', defaultMessage: 'interactive rebase' },
  cherryPick: { id: 'rebaseCheckpoint.operationInSentence.cherryPick', defaultMessage: 'cherry-pick' },
  revert: { id: 'rebaseCheckpoint.operationInSentence.revert', defaultMessage: 'revert' },
  merge: { id: 'rebaseCheckpoint.operationInSentence.merge', defaultMessage: 'merge' },
  rebase: { id: 'rebaseCheckpoint.operationInSentence.rebase', defaultMessage: 'rebase' },
};

/** The restore point's operation as a label in the interface language. */
export const operationLabelMessage = (point: RestorePoint): MessageDescriptor => OPERATION_LABELS[operationKind(point)];

/** The same operation as written inside a sentence. */
export const operationInSentenceMessage = (point: RestorePoint): MessageDescriptor => OPERATIONS_IN_SENTENCE[operationKind(point)];

export const PLAN_STEPS = ['pick', 'reword', 'squash', 'fixup', 'drop'] as const;
export type PlanStep = (typeof PLAN_STEPS)[number];

/** A plan step's name, as the restore point's pills and the interactive rebase plan show it. */
export const PLAN_STEP_LABELS: Record<PlanStep, MessageDescriptor> = {
  pick: { id: 'rebaseCheckpoint.plan.pick', defaultMessage: 'Pick' },
  reword: { id: 'rebaseCheckpoint.plan.reword', defaultMessage: 'Reword' },
  squash: { id: 'rebaseCheckpoint.plan.squash', defaultMessage: 'Squash' },
  fixup: { id: 'rebaseCheckpoint.plan.fixup', defaultMessage: 'Fixup' },
  drop: { id: 'rebaseCheckpoint.plan.drop', defaultMessage: 'Drop' },
};

/** The non-zero plan counts in the fixed order; a count that is not a positive number is left out. */
export function planPills(plan: unknown): Array<{ step: PlanStep; count: number }> {
  if (typeof plan !== 'object' || plan === null || Array.isArray(plan)) return [];
  const record = plan as Record<string, unknown>;
  return PLAN_STEPS.flatMap((step) => {
    const value = record[`${step}_count`];
    const count = typeof value === 'number' && Number.isFinite(value) ? Math.trunc(value) : 0;
    return count > 0 ? [{ step, count }] : [];
  });
}

export const HISTORY_LIMIT = 8;

/** The shown restore point first, then the recent ones, each identity once, at most eight. */
export function historyEntries(shown: RestorePoint, recent: readonly RestorePoint[]): Array<{ point: RestorePoint; current: boolean }> {
  const currentKey = restorePointKey(shown);
  const seen = new Set<string>();
  const entries: Array<{ point: RestorePoint; current: boolean }> = [];
  for (const point of [shown, ...recent]) {
    const key = restorePointKey(point);
    if (seen.has(key)) continue;
    seen.add(key);
    entries.push({ point, current: key === currentKey });
    if (entries.length === HISTORY_LIMIT) break;
  }
  return entries;
}

/** A reference without its namespace, or undefined when there is none. */
export function referenceText(ref: unknown): string | undefined {
  if (typeof ref !== 'string' || !ref.trim()) return undefined;
  return ref.replace(/^refs\/(heads|remotes|tags)\//, '');
}

export const shortCommit = (commit: unknown) => (typeof commit === 'string' ? commit.slice(0, 7) : '');

/** Creation time in milliseconds, or undefined when the record carries none. */
export function createdAtMs(point: RestorePoint): number | undefined {
  const value = typeof point.created_at === 'string' ? Number(point.created_at) : point.created_at;
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value * 1000 : undefined;
}

export type Freshness = 'current' | 'gone' | 'newer';

/**
 * Undo and redo act on whatever restore point the repository holds now, not on one named by the
 * page: the action may run only when the latest one is still the one the user is looking at.
 */
export function freshness(shown: RestorePoint, latest: RestorePoint | null | undefined): Freshness {
  if (!latest) return 'gone';
  return restorePointKey(latest) === restorePointKey(shown) ? 'current' : 'newer';
}
