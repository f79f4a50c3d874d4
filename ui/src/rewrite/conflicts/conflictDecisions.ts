// The texts of the two decisions that end a conflicted operation, continue and abort, and the
// operation labels the conflict views share. Pure functions.
import type { DetailRow, InfoBox, RiskLevel } from '../../shared/recovery/types';
import { formatMessage } from '../../shared/messages';

const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) => formatMessage({ id, defaultMessage }, values);

export function conflictOperationLabel(operation: string | null | undefined): string {
  switch (operation) {
    case 'cherry-pick':
      return t('conflictAction.operation.cherryPick', 'Cherry-pick');
    case 'revert':
      return t('conflictAction.operation.revert', 'Revert');
    case 'rebase':
      return t('conflictAction.operation.rebase', 'Rebase');
    case 'merge':
      return t('conflictAction.operation.merge', 'Merge');
    default:
      return t('conflictAction.operation.conflict', 'Conflict');
  }
}

// Inside a sentence English writes the label in lower case; other languages keep their own case.
export function conflictOperationInSentence(operation: string | null | undefined): string {
  switch (operation) {
    case 'cherry-pick':
      return t('conflictAction.operationInSentence.cherryPick', 'cherry-pick');
    case 'revert':
      return t('conflictAction.operationInSentence.revert', 'revert');
    case 'rebase':
      return t('conflictAction.operationInSentence.rebase', 'rebase');
    case 'merge':
      return t('conflictAction.operationInSentence.merge', 'merge');
    default:
      return t('conflictAction.operationInSentence.conflict', 'conflict');
  }
}

export interface ConflictProgress {
  resolvedCount: number;
  total: number;
  allResolved: boolean;
  percent: number;
  nextUnresolvedIndex: number;
  listUnavailable: boolean;
}

export function conflictProgress(conflicts: ReadonlyArray<{ resolution: string | null }>, operation: string): ConflictProgress {
  const resolvedCount = conflicts.filter((entry) => entry.resolution !== null).length;
  const total = conflicts.length;
  return {
    resolvedCount,
    total,
    allResolved: total > 0 && resolvedCount === total,
    percent: total === 0 ? 0 : (resolvedCount / total) * 100,
    nextUnresolvedIndex: conflicts.findIndex((entry) => entry.resolution === null),
    listUnavailable: total === 0 && operation !== 'none',
  };
}

/** "Current is {ref}." without its leading word, which the view draws in colour. */
export function explanationAfterWord(sentence: string, word: string): string {
  const at = sentence.indexOf(word);
  return (at < 0 ? sentence : sentence.slice(0, at) + sentence.slice(at + word.length)).trimStart();
}

export interface ConflictDialogInput {
  pendingAction: 'continue' | 'abort';
  operation: string;
  currentRef?: string | null;
  incomingRef?: string | null;
  resolvedCount: number;
  totalConflicts: number;
}

export interface ConflictDialogContent {
  title: string;
  description: string;
  confirmLabel: string;
  danger: boolean;
  riskLevel: RiskLevel;
  details: DetailRow[];
  infoBoxes: InfoBox[];
  note: string;
}

export function buildConflictActionDialog({
  pendingAction,
  operation,
  currentRef,
  incomingRef,
  resolvedCount,
  totalConflicts,
}: ConflictDialogInput): ConflictDialogContent {
  const Op = conflictOperationLabel(operation);
  const op = conflictOperationInSentence(operation);
  const abort = pendingAction === 'abort';
  const current = currentRef || 'HEAD';
  const title = abort
    ? t('conflictAction.dialog.abort.title', 'Abort {operation}', { operation: Op })
    : t('conflictAction.dialog.continue.title', 'Continue {operation}', { operation: Op });
  const counts = { resolvedCount, totalConflicts };
  return {
    title,
    confirmLabel: title,
    description: abort
      ? t('conflictAction.dialog.abort.description', 'Review what Ostrel will discard before abandoning the current conflict path.')
      : t('conflictAction.dialog.continue.description', 'Review the current resolution state before finishing the conflicted operation.'),
    danger: abort,
    riskLevel: abort ? 'high' : 'medium',
    details: [
      { label: t('conflictAction.dialog.detail.currentRef', 'Current ref'), value: current },
      {
        label: operation === 'merge' ? t('conflictAction.dialog.detail.incomingRef', 'Incoming ref') : t('conflictAction.dialog.detail.operation', 'Operation'),
        value: incomingRef || t('conflictAction.dialog.detail.workingTree', 'Working tree'),
      },
      { label: t('conflictAction.dialog.detail.resolvedFiles', 'Resolved files'), value: `${resolvedCount} / ${totalConflicts}` },
    ],
    infoBoxes: [
      {
        title: t('conflictAction.dialog.info.read.title', '1. Read the three versions first'),
        tone: 'info',
        items: [
          t('conflictAction.dialog.info.read.current', 'Current = {ref}. This is the branch Git has checked out right now.', { ref: current }),
          t('conflictAction.dialog.info.read.incoming', 'Incoming = {ref}. This is the commit or branch being brought into the current one.', {
            ref: incomingRef || 'MERGE_HEAD',
          }),
          t(
            'conflictAction.dialog.info.read.base',
            'Base = the common ancestor Git used to compare both sides. It is the shared starting point, not a branch you choose.',
          ),
        ],
      },
      {
        title: t('conflictAction.dialog.info.finish.title', '2. Finish every conflict before continue'),
        tone: 'warning',
        items: [
          t('conflictAction.dialog.info.finish.useTools', 'Use ours, theirs, manual edit, or the 3-way lens until every file has a resolution.'),
          t('conflictAction.dialog.info.finish.progress', '{resolvedCount} / {totalConflicts} files are resolved right now.', counts),
          t('conflictAction.dialog.info.finish.locked', 'The continue button stays locked until the last unresolved file is handled.'),
        ],
      },
      abort
        ? {
            title: t('conflictAction.dialog.info.abort.title', '3. Abort if you need to restart'),
            tone: 'danger',
            items: [
              t('conflictAction.dialog.info.abort.aborted', 'The active {operation} will be aborted.', { operation: op }),
              t('conflictAction.dialog.info.abort.askGit', 'Ostrel will ask Git to abort the active {operation}.', { operation: op }),
              t('conflictAction.dialog.info.abort.discardState', 'Any partial conflict resolution state for this operation will be discarded.'),
              t('conflictAction.dialog.info.abort.discardPartial', 'Partial conflict resolutions from this operation will be discarded.'),
              t('conflictAction.dialog.info.abort.restore', 'Git will try to restore the repository to the pre-operation state as far as it can.'),
            ],
          }
        : {
            title: t('conflictAction.dialog.info.continue.title', '3. Continue only when the list is clean'),
            tone: 'success',
            items: [
              t('conflictAction.dialog.info.continue.useResolutions', 'Ostrel will continue the current {operation} using the resolutions you staged.', {
                operation: op,
              }),
              t('conflictAction.dialog.info.continue.askGit', 'Ostrel will ask Git to continue the current {operation} with the staged resolutions.', {
                operation: op,
              }),
              t('conflictAction.dialog.info.continue.pauseAgain', 'If Git finds more conflicts, it will pause again and reopen this flow.'),
              t('conflictAction.dialog.info.continue.success', 'If the command succeeds, the repository returns to the normal status and history flow.'),
            ],
          },
    ],
    note: abort
      ? t('conflictAction.dialog.note.abort', 'Abort is safest when you want to abandon the current conflict path and start again.')
      : t(
          'conflictAction.dialog.note.continue',
          'Use continue only after reviewing every resolved file. Continue is available only after every conflicted file has a resolution.',
        ),
  };
}
