// The palette's repository commands: the toolbar's actions, staging, stash, history scope and tools.
import { Command } from 'cmdk';
import { useHistory } from '../../session/history/historyStore';
import { useStatus } from '../../session/status/statusStore';
import type { LayoutState } from '../../shared/layout/layoutStore';
import { showMode } from '../../shared/layout/navigation';
import { openRemotesAndAccounts } from '../../remote';
import { moveAllChanges } from '../../commit';
import { useToolbarRequests, type ToolbarRequest } from '../toolbar/toolbarRequests';
import { GROUP, Item, usePaletteText, type PaletteRun } from './PaletteItem';

export function PaletteRepositoryGroup({ layout, run }: { layout: LayoutState; run: PaletteRun }) {
  const t = usePaletteText();
  const status = useStatus.getState();
  const toolbar = (kind: ToolbarRequest) =>
    run(() => {
      showMode('code');
      useToolbarRequests.getState().request(kind);
    });
  return (
    <Command.Group heading={t({ id: 'app.command.group.repository', defaultMessage: 'Repository' })} className={GROUP}>
      <Item value="repo-checkout" title={t({ id: 'repoToolbar.branchDropdown.ariaLabel', defaultMessage: 'Checkout branch' })} onSelect={toolbar('checkout')} />
      <Item value="repo-new-branch" title={t({ id: 'repoToolbar.action.newBranch', defaultMessage: 'New Branch' })} onSelect={toolbar('new-branch')} />
      <Item value="repo-new-tag" title={t({ id: 'repoToolbar.action.newTag', defaultMessage: 'New Tag' })} onSelect={toolbar('new-tag')} />
      <Item
        value="repo-fetch"
        title={t({ id: 'repoToolbar.action.fetch', defaultMessage: 'Fetch' })}
        hint={t({ id: 'repoToolbar.fetch.title.ready', defaultMessage: 'Fetch remote refs without changing the current branch.' })}
        onSelect={toolbar('fetch')}
      />
      <Item
        value="repo-pull"
        title={t({ id: 'repoToolbar.action.pull', defaultMessage: 'Pull' })}
        keywords={[t({ id: 'repoToolbar.action.pullWithRebase', defaultMessage: 'Pull with rebase' })]}
        onSelect={toolbar('pull')}
      />
      <Item
        value="repo-push"
        title={t({ id: 'repoToolbar.action.push', defaultMessage: 'Push' })}
        keywords={[t({ id: 'repoToolbar.action.publish', defaultMessage: 'Publish' })]}
        onSelect={toolbar('push')}
      />
      <Item
        value="repo-push-options"
        title={t({ id: 'repoToolbar.pushOptions.title', defaultMessage: 'Open push options for remote, branch, tags, upstream and force-with-lease.' })}
        onSelect={toolbar('push-options')}
      />
      <Item
        value="repo-stage-all"
        title={t({ id: 'app.scm.stageAll', defaultMessage: 'Stage All' })}
        onSelect={run(
          () =>
            void moveAllChanges(
              'stage',
              status.unstagedChanges.map((change) => change.path),
            ),
        )}
      />
      <Item
        value="repo-unstage-all"
        title={t({ id: 'app.scm.unstageAll', defaultMessage: 'Unstage All' })}
        onSelect={run(
          () =>
            void moveAllChanges(
              'unstage',
              status.stagedChanges.map((change) => change.path),
            ),
        )}
      />
      <Item
        value="repo-stash"
        title={t({ id: 'repoToolbar.stash.title', defaultMessage: 'Create stash' })}
        keywords={[t({ id: 'repoToolbar.action.stash', defaultMessage: 'Stash' })]}
        onSelect={toolbar('stash')}
      />
      <Item
        value="repo-history-scope"
        title={
          useHistory.getState().currentRevision === 'ALL'
            ? t({ id: 'historyPanel.scope.showCurrentOnly', defaultMessage: 'Show current only' })
            : t({ id: 'historyPanel.scope.showAllBranches', defaultMessage: 'Show all branches' })
        }
        onSelect={toolbar('history-scope')}
      />
      <Item
        value="repo-remotes"
        title={t({ id: 'gitSidebar.remote.manage', defaultMessage: 'Manage remotes and accounts' })}
        onSelect={run(openRemotesAndAccounts)}
      />
      <Item value="repo-terminal" title={t({ id: 'repoToolbar.terminal.title', defaultMessage: 'Open Terminal' })} onSelect={toolbar('terminal')} />
      <Item value="repo-explorer" title={t({ id: 'repoToolbar.explorer.title', defaultMessage: 'Open in Explorer' })} onSelect={toolbar('explorer')} />
      <Item
        value="repo-sync-guide"
        title={t({ id: 'repoToolbar.syncGuide.show', defaultMessage: 'Show sync guide' })}
        onSelect={run(() => {
          showMode('code');
          layout.actions.setToolbarShowHelp(true);
        })}
      />
    </Command.Group>
  );
}
