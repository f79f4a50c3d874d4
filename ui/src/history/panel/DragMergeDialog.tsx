// The confirmation of a merge started by dropping a branch, tag or commit onto a row. The merge
// always acts on the checked-out branch, never on the row used as drop target.
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { dragSourceLabel, dragSourceType } from '../../rewrite';
import { mergeRef } from '../../rewrite';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { shortRefName } from './historyPanelModel';

export function DragMergeDialog({ source, onClose }: { source: string; onClose(): void }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const repoId = useRepo((s) => s.repoId);
  const head = useRepo((s) => s.head);
  const hasLocalChanges = useStatus((s) => s.repoId === repoId && s.changeCount > 0);
  const shown = dragSourceLabel(source);
  const current = head ? shortRefName(head) : 'HEAD';
  const type = dragSourceType(source);
  return (
    <ActionDialog
      isOpen
      title={t({ id: 'historyPanel.merge.title', defaultMessage: 'Merge into current branch' })}
      confirmLabel={t({ id: 'historyPanel.merge.confirm', defaultMessage: 'Merge into current branch' })}
      description={t(
        {
          id: 'historyPanel.merge.description',
          defaultMessage: 'Merge {source} into {current}. Ostrel will operate on the checked-out ref, not on the historical row used as drop target.',
        },
        { source: shown, current },
      )}
      badge={t({ id: 'historyPanel.repositoryAction', defaultMessage: 'Repository Action' })}
      riskLevel={hasLocalChanges ? 'high' : 'medium'}
      details={[
        { label: t({ id: 'historyPanel.merge.currentRef', defaultMessage: 'Current ref' }), value: current },
        { label: t({ id: 'historyPanel.merge.mergeFrom', defaultMessage: 'Merge from' }), value: shown },
        { label: t({ id: 'historyPanel.merge.sourceType', defaultMessage: 'Source type' }), value: type },
        {
          label: t({ id: 'historyPanel.merge.restorePoint', defaultMessage: 'Quarn restore point' }),
          value: t({ id: 'historyPanel.merge.createdBeforeMerge', defaultMessage: 'Created before merge' }),
        },
      ]}
      infoBoxes={[
        {
          title: t({ id: 'historyPanel.merge.safety.title', defaultMessage: 'Quarn safety layer' }),
          tone: 'success',
          items: [
            t({
              id: 'historyPanel.merge.safety.restorePoint',
              defaultMessage: 'Ostrel creates a restore point before the merge by saving the current branch tip under refs/ostrel/merge.',
            }),
          ],
        },
        {
          title: t({ id: 'historyPanel.merge.after.title', defaultMessage: 'After this action' }),
          tone: 'info',
          items: [
            t(
              { id: 'historyPanel.merge.after.result', defaultMessage: '{current} will merge or fast-forward to {source}, depending on ancestry.' },
              { current, source: shown },
            ),
          ],
        },
      ]}
      onClose={onClose}
      onConfirm={async () => {
        if (!repoId) throw new Error('Open a repository before merging commits.');
        const merged = await mergeRef({
          repoId,
          sourceRef: source,
          enableHooks: useLayoutStore.getState().hooksEnabled,
          currentRef: head,
          openRecovery: (failure) => useRecoveryDialog.getState().openFromFailure(failure),
          refreshAfterFailure: () => useStatus.getState().refresh(),
        });
        if (merged) {
          useToastStore.getState().show(t({ id: 'commitContext.toast.mergeCompleted', defaultMessage: 'Merge completed.' }), 'success');
          onClose();
        } else onClose();
      }}
    />
  );
}
