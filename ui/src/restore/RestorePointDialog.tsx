// The restore point dialog: what the last risky history operation recorded, what undo and redo
// would do, and the repository's recent restore points. Undo and redo belong to the caller; before
// calling either, the dialog reads the repository's latest restore point again, because the
// commands act on that one and not on the one drawn here.
import { useIntl } from 'react-intl';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, ErrorBox } from '../shared/dialogs/DialogSections';
import { useRepo } from '../session/pageSession';
import { restorePointKey, type RestorePoint } from '../session/tabs/repoTabs';
import { operationInSentenceMessage, recoveryKind, referenceText } from './restorePointModel';
import { noticeText, recoveryTexts, resultText } from './restorePointTexts';
import { RestorePointHistory } from './RestorePointHistory';
import { MergeSection, PlanSection, RecoverySection, UpstreamSection, WhatNowSection } from './RestorePointSections';
import { RestorePointTiles } from './RestorePointTiles';
import { useRestoreAction } from './useRestoreAction';

export interface RestorePointDialogProps {
  isOpen: boolean;
  checkpoint: RestorePoint | null | undefined;
  onClose(): void;
  onCompare(checkpoint: RestorePoint): void;
  onCopyDiff?(checkpoint: RestorePoint): void;
  onUndo(): unknown;
  onRedo(): unknown;
  recentCheckpoints?: readonly RestorePoint[];
  /** Reads the repository's latest restore point; the open session's by default. */
  readLatest?(): Promise<RestorePoint | null>;
}

const readSessionLatest = () => useRepo.getState().loadRebaseCheckpoint() as Promise<RestorePoint | null>;

export function RestorePointDialog(props: RestorePointDialogProps) {
  const { isOpen, checkpoint } = props;
  if (!isOpen || !checkpoint) return null;
  return <OpenRestorePointDialog {...props} checkpoint={checkpoint} />;
}

interface FooterProps {
  point: RestorePoint;
  operation: string;
  busy: boolean;
  act(which: 'undo' | 'redo'): Promise<void>;
  onClose(): void;
  onCompare(checkpoint: RestorePoint): void;
  onCopyDiff?(checkpoint: RestorePoint): void;
}

function RestorePointFooter({ point, operation, busy, act, onClose, onCompare, onCopyDiff }: FooterProps) {
  const intl = useIntl();
  return (
    <>
      <button type="button" className={BUTTON_NEUTRAL} onClick={onClose}>
        {intl.formatMessage({ id: 'common.close', defaultMessage: 'Close' })}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} onClick={() => onCompare(point)} data-testid="restore-compare">
        {intl.formatMessage({ id: 'rebaseCheckpoint.compareBeforeAfter', defaultMessage: 'Compare before/after' })}
      </button>
      {onCopyDiff ? (
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => onCopyDiff(point)}>
          {intl.formatMessage({ id: 'rebaseCheckpoint.copyDiff', defaultMessage: 'Copy diff' })}
        </button>
      ) : null}
      {point.can_undo === true ? (
        <button type="button" className={BUTTON_DANGER} disabled={busy} onClick={() => void act('undo')} data-testid="restore-undo">
          {intl.formatMessage({ id: 'rebaseCheckpoint.undoOperation', defaultMessage: 'Undo {operation}' }, { operation })}
        </button>
      ) : null}
      {point.can_redo === true ? (
        <button type="button" className={BUTTON_ACCENT} disabled={busy} onClick={() => void act('redo')} data-testid="restore-redo">
          {intl.formatMessage({ id: 'rebaseCheckpoint.redoOperation', defaultMessage: 'Redo {operation}' }, { operation })}
        </button>
      ) : null}
    </>
  );
}

function OpenRestorePointDialog({
  checkpoint,
  onClose,
  onCompare,
  onCopyDiff,
  onUndo,
  onRedo,
  recentCheckpoints = [],
  readLatest = readSessionLatest,
}: RestorePointDialogProps & { checkpoint: RestorePoint }) {
  const intl = useIntl();
  const { point, notice, busy, act } = useRestoreAction({ checkpoint, readLatest, onUndo, onRedo });
  const operation = intl.formatMessage(operationInSentenceMessage(point));
  const result = resultText(intl, point);
  const kind = recoveryKind(point);
  const branch = referenceText(point.branch_ref) ?? intl.formatMessage({ id: 'rebaseCheckpoint.noUpstream', defaultMessage: 'No upstream' });
  const upstream = point.branch_has_upstream === true ? referenceText(point.upstream_ref) : undefined;
  const surgery = typeof point.surgery_label === 'string' && point.surgery_label.trim() ? point.surgery_label : undefined;

  return (
    <ModalShell
      isOpen
      onClose={onClose}
      size="xl"
      title={intl.formatMessage({ id: 'rebaseCheckpoint.title', defaultMessage: 'Quarn restore point' })}
      description={intl.formatMessage({
        id: 'rebaseCheckpoint.description',
        defaultMessage:
          'Inspect the protected restore point created before the last risky Git operation, compare before and after, or undo and redo it safely.',
      })}
      badge={intl.formatMessage({ id: 'rebaseCheckpoint.badge', defaultMessage: 'Quarn safety checkpoint' })}
      footer={<RestorePointFooter point={point} operation={operation} busy={busy} act={act} onClose={onClose} onCompare={onCompare} onCopyDiff={onCopyDiff} />}
    >
      <div className="space-y-3" data-testid="restore-point-dialog" data-restore-key={restorePointKey(point)}>
        {notice ? (
          <div data-testid="restore-notice" data-notice={notice.kind}>
            <ErrorBox>{noticeText(intl, notice)}</ErrorBox>
          </div>
        ) : null}
        <RestorePointTiles point={point} branch={branch} surgery={surgery} />
        <WhatNowSection surgery={surgery} canUndo={point.can_undo === true} canRedo={point.can_redo === true} operation={operation} result={result} />
        {point.operation === 'merge' ? <MergeSection /> : null}
        <RecoverySection kind={kind} recovery={recoveryTexts(intl, kind, operation, result)} />
        <UpstreamSection point={point} upstream={upstream} />
        <PlanSection plan={point.plan} />
        <RestorePointHistory point={point} recentCheckpoints={recentCheckpoints} onCompare={onCompare} onCopyDiff={onCopyDiff} />
      </div>
    </ModalShell>
  );
}
