// The confirmation of a worktree delete, which always takes Git's safe path.
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import type { WorktreeItem } from './worktreeModel';
import type { WorktreesState } from './useWorktreesSection';

export function WorktreeDeleteDialog({ state, item }: { state: WorktreesState; item: WorktreeItem }) {
  const intl = useIntl();
  return (
    <ActionDialog
      isOpen
      danger
      riskLevel="high"
      badge={intl.formatMessage({ id: 'ops.worktrees.deleteBadge', defaultMessage: 'Repository Action' })}
      title={intl.formatMessage({ id: 'ops.worktrees.deleteTitle', defaultMessage: 'Delete worktree' })}
      description={intl.formatMessage({ id: 'ops.worktrees.deleteDescription', defaultMessage: 'Remove worktree at {path}?' }, { path: item.path })}
      confirmLabel={intl.formatMessage({ id: 'ops.worktrees.deleteConfirm', defaultMessage: 'Delete worktree' })}
      details={[
        { label: 'Path', value: item.path },
        { label: 'Checkout', value: item.head || 'Unknown' },
        { label: 'Kind', value: item.isMain ? 'Main worktree' : 'Linked worktree' },
      ]}
      infoBoxes={[
        {
          title: 'After this action',
          tone: 'info',
          items: [
            'Git unregisters the worktree and removes its directory from disk.',
            'The branch or commit referenced by that worktree is not deleted automatically.',
            'Git can refuse the deletion if the worktree is still dirty or locked elsewhere.',
          ],
        },
      ]}
      note="This panel uses the safe delete path. Git will stop instead of forcing removal when the worktree cannot be deleted cleanly."
      loadingMessage="Ostrel is deleting the linked worktree and refreshing the worktree list."
      loadingLabel="Deleting..."
      onClose={() => state.setConfirmDelete(null)}
      onConfirm={() => state.remove(item)}
    />
  );
}
