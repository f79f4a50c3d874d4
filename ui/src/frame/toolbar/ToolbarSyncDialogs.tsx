// The toolbar's sync confirmations: pull from the upstream, and push or publish.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { PushDialog, pullRisk, useSync } from '../../remote';
import type { ToolbarDialogProps } from './toolbarDialogTypes';

type PullProps = Pick<ToolbarDialogProps, 't' | 'rebase' | 'setRebase' | 'repoId' | 'changeCount' | 'state' | 'contextDetail' | 'run'> & {
  isOpen: boolean;
  onClose(): void;
};

export function ToolbarPullDialog({ t, isOpen, onClose, rebase, setRebase, repoId, changeCount, state, contextDetail, run }: PullProps) {
  return (
    <ActionDialog
      isOpen={isOpen}
      title={t('repoToolbar.pullDialog.title', 'Pull from upstream')}
      description={
        state.upstream && state.currentBranch
          ? t('repoToolbar.pullDialog.description.withUpstream', 'Update {branch} from {upstream}.', {
              branch: state.currentBranch,
              upstream: state.upstream,
            })
          : t('repoToolbar.pullDialog.description.default', 'Update the current branch from its upstream.')
      }
      confirmLabel={t('repoToolbar.action.pull', 'Pull')}
      badge={t('repoToolbar.pullDialog.badge', 'Sync')}
      riskLevel={pullRisk(state.dirty, state.behind)}
      details={[
        contextDetail,
        { label: t('repoToolbar.pullDialog.detail.upstream', 'Upstream'), value: state.upstream ?? t('common.none', 'None') },
        { label: t('repoToolbar.pullDialog.detail.aheadBehind', 'Ahead / behind'), value: `${state.ahead} / ${state.behind}` },
        {
          label: t('repoToolbar.pullDialog.detail.localChanges', 'Local changes'),
          value: state.dirty
            ? t('repoToolbar.pullDialog.detail.modifiedEntries', '{count} modified entries', { count: changeCount })
            : t('repoToolbar.pullDialog.detail.cleanWorktree', 'Clean worktree'),
        },
      ]}
      infoBoxes={[
        {
          title: t('repoToolbar.info.afterAction', 'After this action'),
          tone: state.dirty ? 'warning' : 'info',
          items: [
            t('repoToolbar.pullDialog.info.updatesCurrentBranch', 'The current branch is updated with the upstream commits.'),
            t('repoToolbar.pullDialog.info.conflictsPossible', 'Conflicts are possible when both sides changed the same lines.'),
            state.dirty
              ? t('repoToolbar.pullDialog.info.dirtyWorktree', 'Uncommitted changes may block the pull or be involved in conflicts.')
              : t('repoToolbar.pullDialog.info.cleanWorktree', 'The worktree is clean, so only committed history is involved.'),
          ],
        },
      ]}
      note={
        state.behind === 0
          ? t('repoToolbar.pullDialog.note.noIncoming', 'No incoming commits are known yet; fetch first to see what the pull would bring.')
          : t('repoToolbar.pullDialog.note.hasIncoming', 'Incoming commits are waiting on the upstream.')
      }
      extraContent={
        <label className="flex items-start gap-2 text-sm">
          <input type="checkbox" checked={rebase} onChange={(event) => setRebase(event.target.checked)} className="mt-1" />
          <span>
            <span className="font-medium">{t('repoToolbar.pullDialog.rebase.label', 'Rebase instead of merge')}</span>
            <span className="block text-xs text-text-muted">
              {t('repoToolbar.pullDialog.rebase.help', 'Use `git pull --rebase` to replay your local commits on top of the updated upstream branch.')}
            </span>
          </span>
        </label>
      }
      onClose={onClose}
      onConfirm={() =>
        run(rebase ? t('repoToolbar.action.pullWithRebase', 'Pull with rebase') : t('repoToolbar.action.pull', 'Pull'), () =>
          useSync.getState().pull(repoId, { rebase }),
        )
      }
    />
  );
}

type PushProps = Pick<ToolbarDialogProps, 't' | 'repoId' | 'state' | 'defaults' | 'remoteNames' | 'run'> & { isOpen: boolean; onClose(): void };

export function ToolbarPushDialog({ t, isOpen, onClose, repoId, state, defaults, remoteNames, run }: PushProps) {
  return (
    <PushDialog
      isOpen={isOpen}
      branchName={state.currentBranch}
      upstreamRef={state.upstreamRef}
      remotes={remoteNames}
      initialRemote={defaults.remote}
      initialBranch={defaults.branch}
      initialSetUpstream={!state.upstream}
      onClose={onClose}
      onConfirm={(request) =>
        run(request.setUpstream ? t('repoToolbar.action.publish', 'Publish') : t('repoToolbar.action.push', 'Push'), () =>
          useSync.getState().push(repoId, {
            remote: request.remote,
            branch: request.branch,
            setUpstream: request.setUpstream,
            pushTags: request.pushTags,
            force: request.force,
          }),
        )
      }
    />
  );
}
