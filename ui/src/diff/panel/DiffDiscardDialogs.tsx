// The two questions the diff panel asks before it throws work away: discarding one hunk or
// change, and discarding every unstaged change of the file.
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import type { MessageDescriptor } from '../../shared/messages';
import { useToastStore } from '../../shared/notices/toastStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import type { ChangeRecord } from '../../session/status/changeRecords';
import { discardWorkingTreeChanges } from '../../session/status/discardWorkingTree';
import { useStatus } from '../../session/status/statusStore';
import { partialDiscardDescription } from './diffPanelModel';
import { LINE_ACTION_LABEL, lineActionBusy } from './diffRows';

export const DISCARD_FILE_LABEL: MessageDescriptor = { id: 'diffPanel.discard.file.confirm', defaultMessage: 'Discard file' };
export const DISCARD_FILE_QUESTION: MessageDescriptor = { id: 'diffPanel.discard.file.description', defaultMessage: 'Discard unstaged changes in {path}?' };
const EXPLICIT_DECISION: MessageDescriptor = { id: 'diffPanel.badge.explicitDecision', defaultMessage: 'Explicit decision' };
const FILE_LABEL: MessageDescriptor = { id: 'diffPanel.detail.file', defaultMessage: 'File' };
const SCOPE_LABEL: MessageDescriptor = { id: 'diffPanel.detail.scope', defaultMessage: 'Scope' };
const WHAT_WILL_DO: MessageDescriptor = { id: 'diffPanel.discard.whatWillDo', defaultMessage: 'What Ostrel will do' };
const RECOVERY_LIMIT: MessageDescriptor = { id: 'diffPanel.discard.recoveryLimit', defaultMessage: 'Recovery limit' };

/** A hunk or one change of it, with the starts that name it to git-core. */
export interface PartialDiscard {
  kind: 'hunk' | 'change';
  hunkIndex: number;
  changeIndex?: number;
  oldStart: number;
  newStart: number;
}

export function PartialDiscardDialog({
  request,
  path,
  summary,
  onClose,
  onConfirm,
}: {
  request: PartialDiscard | null;
  path: string;
  summary(hunkIndex: number, changeIndex?: number): string;
  onClose(): void;
  onConfirm(request: PartialDiscard): Promise<void>;
}) {
  const intl = useIntl();
  return (
    <ActionDialog
      isOpen={request !== null}
      title={request?.kind === 'change' ? intl.formatMessage(LINE_ACTION_LABEL['discard-change']) : intl.formatMessage(LINE_ACTION_LABEL['discard-hunk'])}
      confirmLabel={
        request?.kind === 'change' ? intl.formatMessage(LINE_ACTION_LABEL['discard-change']) : intl.formatMessage(LINE_ACTION_LABEL['discard-hunk'])
      }
      description={intl.formatMessage(partialDiscardDescription(request?.kind ?? 'hunk'), { path })}
      badge={intl.formatMessage(EXPLICIT_DECISION)}
      danger
      riskLevel="high"
      details={
        request
          ? [
              { label: intl.formatMessage(FILE_LABEL), value: path },
              {
                label: intl.formatMessage(SCOPE_LABEL),
                value: summary(request.hunkIndex, request.kind === 'change' ? (request.changeIndex ?? 0) : undefined),
              },
              {
                label: intl.formatMessage({ id: 'diffPanel.detail.indexStagedChanges', defaultMessage: 'Index/staged changes' }),
                value: intl.formatMessage({ id: 'diffPanel.detail.keptUntouched', defaultMessage: 'Kept untouched' }),
              },
            ]
          : []
      }
      infoBoxes={[
        {
          title: intl.formatMessage(WHAT_WILL_DO),
          tone: 'danger',
          items: [
            intl.formatMessage({
              id: 'diffPanel.discard.partial.applyReverse',
              defaultMessage: 'Apply the selected unstaged patch in reverse to the working tree.',
            }),
            intl.formatMessage({
              id: 'diffPanel.discard.partial.keepOtherHunks',
              defaultMessage: 'Keep other hunks and staged content for this file untouched when Git can isolate the patch cleanly.',
            }),
          ],
        },
        {
          title: intl.formatMessage(RECOVERY_LIMIT),
          tone: 'warning',
          items: [
            intl.formatMessage({
              id: 'diffPanel.discard.partial.noRestorePoint',
              defaultMessage: 'Partial discard does not currently create an undo/redo Quarn restore point.',
            }),
            intl.formatMessage({
              id: 'diffPanel.discard.partial.stashFirst',
              defaultMessage: 'Use stash or commit first if you may need this exact local edit later.',
            }),
          ],
        },
      ]}
      note={intl.formatMessage({
        id: 'diffPanel.discard.partial.note',
        defaultMessage:
          'If the file changed since the diff was loaded, Ostrel will stop and show the stale-patch recovery flow instead of forcing the discard.',
      })}
      loadingMessage={intl.formatMessage({
        id: 'diffPanel.discard.partial.loading',
        defaultMessage: 'Ostrel is applying the selected patch in reverse and refreshing the working tree.',
      })}
      loadingLabel={intl.formatMessage(lineActionBusy('discard-hunk'))}
      maxWidthClass="max-w-xl"
      onClose={onClose}
      onConfirm={async () => {
        if (!request) return;
        onClose();
        await onConfirm(request);
      }}
    />
  );
}

export function DiscardFileDialog({
  isOpen,
  repoId,
  path,
  unstagedEntry,
  untracked,
  onClose,
  reloadDiff,
}: {
  isOpen: boolean;
  repoId: string | null;
  path: string;
  unstagedEntry: ChangeRecord | undefined;
  untracked: boolean;
  onClose(): void;
  reloadDiff(): void;
}) {
  const intl = useIntl();
  return (
    <ActionDialog
      isOpen={isOpen}
      title={intl.formatMessage({ id: 'diffPanel.discard.file.title', defaultMessage: 'Discard unstaged file' })}
      description={intl.formatMessage(DISCARD_FILE_QUESTION, { path })}
      confirmLabel={intl.formatMessage(DISCARD_FILE_LABEL)}
      badge={intl.formatMessage(EXPLICIT_DECISION)}
      danger
      riskLevel="high"
      details={[
        { label: intl.formatMessage(FILE_LABEL), value: path },
        {
          label: intl.formatMessage({ id: 'diffPanel.detail.action', defaultMessage: 'Action' }),
          value: untracked
            ? intl.formatMessage({ id: 'diffPanel.discard.deleteUntracked', defaultMessage: 'Delete untracked file from disk' })
            : intl.formatMessage({ id: 'diffPanel.discard.restoreWorkingTree', defaultMessage: 'Restore working tree file' }),
        },
        {
          label: intl.formatMessage(SCOPE_LABEL),
          value: intl.formatMessage({ id: 'diffPanel.discard.unstagedOnly', defaultMessage: 'Unstaged changes only' }),
        },
      ]}
      infoBoxes={[
        {
          title: intl.formatMessage(WHAT_WILL_DO),
          tone: 'danger',
          items: [
            untracked
              ? intl.formatMessage({ id: 'diffPanel.discard.removeUntracked', defaultMessage: 'Remove this untracked file from disk.' })
              : intl.formatMessage({
                  id: 'diffPanel.discard.restoreTracked',
                  defaultMessage: 'Restore this tracked file in the working tree to its current Git state.',
                }),
            intl.formatMessage({ id: 'diffPanel.discard.keepStaged', defaultMessage: 'Keep staged changes for the same path untouched.' }),
          ],
        },
        {
          title: intl.formatMessage(RECOVERY_LIMIT),
          tone: 'warning',
          items: [
            intl.formatMessage({
              id: 'diffPanel.discard.noRestorePoint',
              defaultMessage: 'Discard does not currently create an undo/redo Quarn restore point.',
            }),
            intl.formatMessage({ id: 'diffPanel.discard.stashFirst', defaultMessage: 'Use stash or commit first if you may need this local change later.' }),
          ],
        },
      ]}
      note={intl.formatMessage({
        id: 'diffPanel.discard.file.note',
        defaultMessage: 'This is not undoable from Quarn restore points today. Use stash if you may need this local change later.',
      })}
      loadingMessage={intl.formatMessage({
        id: 'diffPanel.discard.file.loading',
        defaultMessage: 'Ostrel is discarding this unstaged file and refreshing the working tree.',
      })}
      loadingLabel={intl.formatMessage(lineActionBusy('discard-hunk'))}
      maxWidthClass="max-w-xl"
      onClose={onClose}
      onConfirm={async () => {
        if (!unstagedEntry || !repoId) return;
        try {
          const active = useActiveDiff.getState();
          await discardWorkingTreeChanges({
            repoId,
            targetChanges: [unstagedEntry],
            activeDiff: active.activeDiff,
            closeDiff: active.closeDiff,
            refreshStatus: () => useStatus.getState().refresh(),
            emitTreeRefresh: () => window.dispatchEvent(new Event('ostrel:refreshTree')),
          });
          reloadDiff();
          useToastStore.getState().success(intl.formatMessage({ id: 'diffPanel.toast.unstagedFileDiscarded', defaultMessage: 'Unstaged file discarded.' }));
        } catch (failure) {
          useRecoveryDialog.getState().openFromFailure({
            currentRef: useRepo.getState().head,
            action: 'discard',
            error: failure,
            targetRef: unstagedEntry.path,
            targetSummary: intl.formatMessage({ id: 'diffPanel.discard.unstagedFile', defaultMessage: 'Discard unstaged file' }),
          });
        } finally {
          onClose();
        }
      }}
    />
  );
}
