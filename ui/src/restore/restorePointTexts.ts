// The restore point dialog's sentences: what undo and redo would do, and why nothing ran.
import type { IntlShape } from 'react-intl';
import type { RestorePoint } from '../session/tabs/repoTabs';
import { operationInSentenceMessage, type RecoveryKind } from './restorePointModel';

export type Notice = { kind: 'newer' | 'gone' | 'unavailable' } | { kind: 'failed'; message: string };

export function resultText(intl: IntlShape, point: RestorePoint): string {
  return point.operation === 'merge'
    ? intl.formatMessage({ id: 'rebaseCheckpoint.result.merge', defaultMessage: 'merge result' })
    : intl.formatMessage(
        { id: 'rebaseCheckpoint.result.operation', defaultMessage: '{operation} result' },
        { operation: intl.formatMessage(operationInSentenceMessage(point)) },
      );
}

export function recoveryTexts(intl: IntlShape, kind: RecoveryKind, operation: string, result: string): { title: string; body: string } {
  switch (kind) {
    case 'both':
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.bothTitle', defaultMessage: 'Undo and redo are available' }),
        body: intl.formatMessage(
          {
            id: 'rebaseCheckpoint.recovery.bothBody',
            defaultMessage: 'This Quarn restore point can move the branch back to the saved before state or re-apply the saved {result}.',
          },
          { result },
        ),
      };
    case 'undo':
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.undoTitle', defaultMessage: 'Undo is available' }),
        body: intl.formatMessage(
          {
            id: 'rebaseCheckpoint.recovery.undoBody',
            defaultMessage: 'This Quarn restore point can move the branch back to the saved before state for {operation}.',
          },
          { operation },
        ),
      };
    case 'redo':
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.redoTitle', defaultMessage: 'Redo is available' }),
        body: intl.formatMessage(
          { id: 'rebaseCheckpoint.recovery.redoBody', defaultMessage: 'This Quarn restore point has been undone; redo can re-apply the saved {result}.' },
          { result },
        ),
      };
    default:
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.compareTitle', defaultMessage: 'Comparison-only restore point' }),
        body: intl.formatMessage({
          id: 'rebaseCheckpoint.recovery.compareBody',
          defaultMessage:
            'Undo and redo are not currently available for this Quarn restore point, but the saved before/after commits are still useful for audit and manual recovery.',
        }),
      };
  }
}

export function noticeText(intl: IntlShape, notice: Notice): string {
  switch (notice.kind) {
    case 'newer':
      return intl.formatMessage({
        id: 'rebaseCheckpoint.stale.newer',
        defaultMessage: 'A newer restore point was recorded for this repository, so nothing was changed. It is shown now: review it before undoing or redoing.',
      });
    case 'gone':
      return intl.formatMessage({
        id: 'rebaseCheckpoint.stale.gone',
        defaultMessage: 'This repository no longer stores the restore point shown, so nothing was changed.',
      });
    case 'unavailable':
      return intl.formatMessage({
        id: 'rebaseCheckpoint.stale.unavailable',
        defaultMessage: 'The restore point changed since it was shown and no longer allows this action, so nothing was changed.',
      });
    default:
      return intl.formatMessage(
        { id: 'rebaseCheckpoint.stale.readFailed', defaultMessage: 'Could not confirm the latest restore point, so nothing was changed. {error}' },
        { error: notice.message },
      );
  }
}
