// The confirmation before unstaged changes are thrown away: no restore point is made, and an
// untracked file that is deleted may be gone for good, so the dialog says both.
import { useIntl } from 'react-intl';
import { ActionDialog } from '../shared/dialogs/ActionDialog';

export interface DiscardDialogProps {
  isOpen: boolean;
  /** One file, or every unstaged change when null. */
  target: { path: string; untracked: boolean } | null;
  onClose(): void;
  onConfirm(): Promise<unknown>;
}

export function DiscardDialog({ isOpen, target, onClose, onConfirm }: DiscardDialogProps) {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, string>) => intl.formatMessage({ id, defaultMessage }, values);
  const restorePoint = {
    label: t('commitPanel.dialog.quarnRestorePoint', 'Quarn restore point'),
    value: t('commitPanel.dialog.notCreatedForDiscard', 'Not created for discard yet'),
  };
  const recoveryLimit = t('commitPanel.dialog.recoveryLimit', 'Recovery limit');
  const whatWillDo = t('commitPanel.dialog.whatOstrelWillDo', 'What Ostrel will do');
  const common = {
    isOpen,
    danger: true,
    riskLevel: 'high' as const,
    badge: t('commitPanel.dialog.explicitDecision', 'Explicit decision'),
    loadingLabel: t('commitPanel.dialog.discarding', 'Discarding...'),
    onClose,
    onConfirm: () => onConfirm(),
  };
  if (!target) {
    return (
      <ActionDialog
        {...common}
        title={t('commitPanel.discardAll.title', 'Discard all unstaged changes')}
        description={t(
          'commitPanel.discardAll.description',
          'Restore tracked files and remove untracked files from the working tree. This does not touch staged changes.',
        )}
        confirmLabel={t('commitPanel.discardAll.confirm', 'Discard all')}
        details={[
          { label: t('commitPanel.dialog.scope', 'Scope'), value: t('commitPanel.dialog.unstagedOnly', 'Unstaged changes only') },
          { label: t('commitPanel.dialog.trackedFiles', 'Tracked files'), value: t('commitPanel.dialog.restoreFromHead', 'Restore from HEAD/index') },
          { label: t('commitPanel.dialog.untrackedFiles', 'Untracked files'), value: t('commitPanel.dialog.deleteFromDisk', 'Delete from disk') },
          restorePoint,
        ]}
        infoBoxes={[
          {
            title: whatWillDo,
            tone: 'info',
            items: [
              t('commitPanel.dialog.restoreTrackedFiles', 'Restore tracked files to their staged or committed content.'),
              t('commitPanel.dialog.removeUntrackedFiles', 'Remove the listed untracked files from disk.'),
              t('commitPanel.dialog.keepStagedChanges', 'Keep every staged change as it is.'),
            ],
          },
          {
            title: recoveryLimit,
            tone: 'warning',
            items: [
              t('commitPanel.dialog.noRestorePoint', 'No restore point is created for this discard.'),
              t('commitPanel.dialog.untrackedMayNotRecover', 'Deleted untracked files may not be recoverable.'),
              t('commitPanel.dialog.stashOrCommitFirst', 'Stash or commit first if you may need these edits again.'),
            ],
          },
        ]}
        note={t('commitPanel.dialog.discardNote', 'Only unstaged edits are discarded; the staged side of each file stays.')}
        loadingMessage={t('commitPanel.dialog.discardAllLoading', 'Discarding unstaged changes...')}
      />
    );
  }
  return (
    <ActionDialog
      {...common}
      title={t('commitPanel.discardFile.title', 'Discard unstaged file')}
      description={t('commitPanel.discardFile.description', 'Discard unstaged changes in {path}?', { path: target.path })}
      confirmLabel={t('commitPanel.discardFile.confirm', 'Discard file')}
      details={[
        { label: t('commitPanel.dialog.file', 'File'), value: target.path },
        {
          label: t('commitPanel.dialog.action', 'Action'),
          value: target.untracked
            ? t('commitPanel.dialog.deleteUntrackedFile', 'Delete untracked file from disk')
            : t('commitPanel.dialog.restoreWorkingTreeFile', 'Restore working tree file'),
        },
        restorePoint,
      ]}
      infoBoxes={[
        {
          title: whatWillDo,
          tone: 'info',
          items: [
            target.untracked
              ? t('commitPanel.dialog.removeThisUntracked', 'Remove this untracked file from disk.')
              : t('commitPanel.dialog.restoreThisTracked', 'Restore this file to its staged or committed content.'),
            t('commitPanel.dialog.keepSamePathStaged', 'Keep any staged change of the same path.'),
          ],
        },
        {
          title: recoveryLimit,
          tone: 'warning',
          items: [
            target.untracked
              ? t('commitPanel.dialog.thisUntrackedMayNotRecover', 'This untracked file may not be recoverable once deleted.')
              : t('commitPanel.dialog.trackedEditReplaced', 'The unstaged edit is replaced and no restore point is created.'),
          ],
        },
      ]}
      note={t('commitPanel.dialog.discardFileNote', 'Only this file’s unstaged edits are discarded.')}
      loadingMessage={t('commitPanel.dialog.discardFileLoading', 'Discarding unstaged file...')}
    />
  );
}
