// The read-only merge or rebase prediction: the reply read in either key case, its card text, and
// the shared merge action that hands a failure to the right recovery dialog.
import { callCommand } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { isConflictError } from '../../shared/recovery/failureKinds';
import { openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import type { FailureInput } from '../../shared/recovery/types';

export const PREFLIGHT_STATUSES = ['already-up-to-date', 'fast-forward', 'clean-merge', 'conflicts', 'unrelated-histories'] as const;
export type PreflightStatus = (typeof PREFLIGHT_STATUSES)[number] | 'unknown';

export interface PreflightResult {
  currentRef: string;
  targetRef: string;
  currentOid: string;
  targetOid: string;
  mergeBaseOid?: string;
  status: PreflightStatus;
  conflictingPaths: string[];
}

export function normalizePreflight(reply: unknown): PreflightResult {
  const record = (typeof reply === 'object' && reply !== null ? reply : {}) as Record<string, unknown>;
  const field = (camel: string, snake: string) => (record[camel] !== undefined && record[camel] !== null ? record[camel] : record[snake]);
  const text = (camel: string, snake: string, fallback = '') => {
    const value = field(camel, snake);
    return typeof value === 'string' ? value : fallback;
  };
  const status = text('status', 'status');
  const paths = field('conflictingPaths', 'conflicting_paths');
  const base = field('mergeBaseOid', 'merge_base_oid');
  return {
    currentRef: text('currentRef', 'current_ref', 'HEAD') || 'HEAD',
    targetRef: text('targetRef', 'target_ref'),
    currentOid: text('currentOid', 'current_oid'),
    targetOid: text('targetOid', 'target_oid'),
    ...(typeof base === 'string' ? { mergeBaseOid: base } : {}),
    status: (PREFLIGHT_STATUSES as readonly string[]).includes(status) ? (status as PreflightStatus) : 'unknown',
    conflictingPaths: Array.isArray(paths) ? paths.filter((path): path is string => typeof path === 'string') : [],
  };
}

export async function fetchConflictPreflight({
  repoId,
  currentRef,
  targetRef,
}: {
  repoId: string;
  currentRef: string;
  targetRef: string;
}): Promise<PreflightResult> {
  return normalizePreflight(await sendCommand('rpc_git_conflict_preflight', { repoId, currentRef, targetRef }));
}

export type PreflightOperation = 'merge' | 'rebase';
export type PreflightTone = 'danger' | 'branch' | 'info' | 'warning';

type Descriptor = { id: string; defaultMessage: string };

/** Every summary text of the card, by status and operation. */
export const PREFLIGHT_MESSAGES = {
  conflictsMergeOne: { id: 'mergePreflight.summary.conflicts.merge.one', defaultMessage: '1 potential conflict detected before running merge.' },
  conflictsMergeMany: { id: 'mergePreflight.summary.conflicts.merge.many', defaultMessage: '{count} potential conflicts detected before running merge.' },
  conflictsRebaseOne: { id: 'mergePreflight.summary.conflicts.rebase.one', defaultMessage: '1 file may conflict while replaying this branch.' },
  conflictsRebaseMany: { id: 'mergePreflight.summary.conflicts.rebase.many', defaultMessage: '{count} files may conflict while replaying this branch.' },
  cleanMerge: { id: 'mergePreflight.summary.clean.merge', defaultMessage: 'No conflicting files were detected by the read-only preflight.' },
  cleanRebase: {
    id: 'mergePreflight.summary.clean.rebase',
    defaultMessage: 'No endpoint-level conflicts were detected. Git can still stop on an intermediate commit during rebase.',
  },
  fastForwardMerge: { id: 'mergePreflight.summary.fastForward.merge', defaultMessage: 'This merge currently looks like a fast-forward.' },
  fastForwardRebase: {
    id: 'mergePreflight.summary.fastForward.rebase',
    defaultMessage: 'The current ref is behind the target, so this looks like a low-risk replay.',
  },
  upToDateMerge: { id: 'mergePreflight.summary.upToDate.merge', defaultMessage: 'The target is already reachable from the current ref.' },
  upToDateRebase: { id: 'mergePreflight.summary.upToDate.rebase', defaultMessage: 'The rebase target is already reachable from the current ref.' },
  unrelated: {
    id: 'mergePreflight.summary.unrelatedHistories',
    defaultMessage: 'These refs do not share a merge base. Ostrel will not treat this as an ordinary merge.',
  },
  unknown: { id: 'mergePreflight.summary.unclassified', defaultMessage: 'Ostrel could not classify this merge preflight.' },
  moreOne: { id: 'mergePreflight.moreFiles.one', defaultMessage: '1 more file not shown.' },
  moreMany: { id: 'mergePreflight.moreFiles.many', defaultMessage: '{count} more files not shown.' },
} satisfies Record<string, Descriptor>;

export const SHOWN_PATHS = 5;

export interface PreflightSummary {
  tone: PreflightTone;
  message: Descriptor;
  values: Record<string, number>;
  paths: string[];
  more: number;
}

export function preflightSummary(result: PreflightResult, operation: PreflightOperation): PreflightSummary {
  const m = PREFLIGHT_MESSAGES;
  const merge = operation === 'merge';
  const plain = (tone: PreflightTone, message: Descriptor): PreflightSummary => ({ tone, message, values: {}, paths: [], more: 0 });
  switch (result.status) {
    case 'conflicts': {
      const count = result.conflictingPaths.length || 1;
      const message = count === 1 ? (merge ? m.conflictsMergeOne : m.conflictsRebaseOne) : merge ? m.conflictsMergeMany : m.conflictsRebaseMany;
      return {
        tone: 'danger',
        message,
        values: { count },
        paths: result.conflictingPaths.slice(0, SHOWN_PATHS),
        more: Math.max(0, result.conflictingPaths.length - SHOWN_PATHS),
      };
    }
    case 'clean-merge':
      return plain('branch', merge ? m.cleanMerge : m.cleanRebase);
    case 'fast-forward':
      return plain('info', merge ? m.fastForwardMerge : m.fastForwardRebase);
    case 'already-up-to-date':
      return plain('info', merge ? m.upToDateMerge : m.upToDateRebase);
    case 'unrelated-histories':
      return plain('warning', m.unrelated);
    default:
      return plain('warning', m.unknown);
  }
}

export interface MergeRefInput {
  repoId: string;
  sourceRef: string;
  enableHooks: boolean;
  currentRef: string | null;
  sourceSummary?: string | null;
  openRecovery(input: FailureInput): unknown;
  refreshAfterFailure?: () => Promise<unknown>;
  call?: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  openConflict?: typeof openConflictRecovery;
}

/** Runs the merge; true on success. A failure opens the conflict or the general recovery and gives false. */
export async function mergeRef(input: MergeRefInput): Promise<boolean> {
  const call = input.call ?? callCommand;
  try {
    await call('rpc_git_merge', { repoId: input.repoId, source: input.sourceRef, enableHooks: input.enableHooks });
    return true;
  } catch (error) {
    try {
      await input.refreshAfterFailure?.();
    } catch {
      // The recovery below still opens.
    }
    const failure = { action: 'merge' as const, error, currentRef: input.currentRef, targetRef: input.sourceRef, targetSummary: input.sourceSummary ?? null };
    if (isConflictError(error)) (input.openConflict ?? openConflictRecovery)({ ...failure, repoId: input.repoId });
    else input.openRecovery(failure);
    return false;
  }
}
