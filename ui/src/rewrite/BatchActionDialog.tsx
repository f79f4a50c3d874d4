// The confirmation of a cherry-pick or revert of several selected commits, listed in the order
// they are applied (oldest first), so a later commit never lands before the one it builds on.
import { useIntl } from 'react-intl';
import { ActionDialog } from '../shared/dialogs/ActionDialog';
import type { HistoryEntry } from '../session/history/historyEntries';
import { useHistory } from '../session/history/historyStore';
import { useToastStore } from '../shared/notices/toastStore';
import { useRepo } from '../session/pageSession';
import { confirmAction, showActionError } from './pendingAction';

export interface BatchAction {
  kind: 'cherry-pick' | 'revert';
  commits: HistoryEntry[];
}

export function BatchActionDialog({ action, onClose }: { action: BatchAction; onClose(): void }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const head = useRepo((s) => s.head);
  const count = action.commits.length;
  const headLabel = head ? head.replace(/^refs\/(heads|remotes|tags)\//, '') : t({ id: 'commitContext.detachedHead', defaultMessage: 'Detached HEAD' });
  const pick = action.kind === 'cherry-pick';
  return (
    <ActionDialog
      isOpen
      title={
        pick
          ? t({ id: 'commitContext.dialog.batchCherryPick.title', defaultMessage: 'Cherry-pick {count} commits' }, { count })
          : t({ id: 'commitContext.dialog.batchRevert.title', defaultMessage: 'Revert {count} commits' }, { count })
      }
      confirmLabel={
        pick
          ? t({ id: 'commitContext.dialog.batchCherryPick.title', defaultMessage: 'Cherry-pick {count} commits' }, { count })
          : t({ id: 'commitContext.dialog.batchRevert.title', defaultMessage: 'Revert {count} commits' }, { count })
      }
      description={
        pick
          ? t(
              { id: 'commitContext.dialog.batchCherryPick.description', defaultMessage: 'Apply {count} commits onto {head}, one new commit each.' },
              { count, head: headLabel },
            )
          : t(
              { id: 'commitContext.dialog.batchRevert.description', defaultMessage: 'Add {count} commits to {head} that undo the selected ones.' },
              { count, head: headLabel },
            )
      }
      badge={t({ id: 'commitContext.badge.repositoryAction', defaultMessage: 'Repository Action' })}
      riskLevel="medium"
      infoBoxes={[
        {
          title: t({ id: 'commitContext.info.afterAction', defaultMessage: 'After this action' }),
          tone: 'warning',
          items: [
            t({ id: 'commitContext.dialog.batch.conflictNote', defaultMessage: 'A conflict stops the batch at that commit for you to resolve.' }),
            t({
              id: 'commitContext.dialog.batch.mergeNote',
              defaultMessage: 'Cherry-pick or revert merge commits one at a time to choose their mainline parent.',
            }),
          ],
        },
      ]}
      extraContent={
        <div className="rounded-xl border border-border px-3 py-2 text-sm">
          <p className="font-semibold">{t({ id: 'commitContext.dialog.batch.commitsLabel', defaultMessage: 'Commits, in apply order' })}</p>
          <ol data-testid="batch-commits" className="mt-1 space-y-0.5">
            {action.commits.map((commit, index) => (
              <li key={commit.id} data-commit-id={commit.id} className="flex gap-2" dir="auto">
                <span className="text-text-muted">{index + 1}.</span>
                <code className="font-mono">{commit.id.slice(0, 7)}</code>
                <span className="truncate">{commit.summary}</span>
              </li>
            ))}
          </ol>
        </div>
      }
      loadingLabel={
        pick
          ? t({ id: 'commitContext.loading.cherryPicking', defaultMessage: 'Cherry-picking...' })
          : t({ id: 'commitContext.loading.reverting', defaultMessage: 'Reverting...' })
      }
      onClose={onClose}
      onConfirm={async () => {
        const ids = action.commits.map((commit) => commit.id);
        await confirmAction(
          async () => {
            if (pick) await useRepo.getState().cherryPickBatch(ids);
            else await useRepo.getState().revertBatch(ids);
            useToastStore
              .getState()
              .show(
                pick
                  ? t({ id: 'commitContext.toast.batchCherryPickCompleted', defaultMessage: 'Batch cherry-pick of {count} commits completed.' }, { count })
                  : t({ id: 'commitContext.toast.batchRevertCompleted', defaultMessage: 'Batch revert of {count} commits completed.' }, { count }),
                'success',
              );
            useHistory.getState().clearCommitSelection();
          },
          { close: onClose, showError: showActionError },
        );
      }}
    />
  );
}
