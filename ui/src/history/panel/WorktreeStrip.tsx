// The repository's other worktrees above the history list: where each one's HEAD is, whether it
// has changes, and shortcuts to compare against it, reveal it or open it as a tab.
import { useIntl } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { parallelWorktrees, worktreeEntry, type WorktreeView } from '../../rewrite';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { openWorktreeTab } from '../../session/tabs/openWorktreeTab';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { useRepo } from '../../session/pageSession';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { shortRefName } from './historyPanelModel';

export function WorktreeStrip() {
  const intl = useIntl();
  const t = intl.formatMessage;
  const items = useWorktrees((s) => s.items);
  const worktrees = parallelWorktrees(items as Array<Record<string, unknown>>);
  if (worktrees.length === 0) return null;

  const notLoaded = (worktree: WorktreeView) =>
    useToastStore.getState().show(
      t(
        {
          id: 'parallelWorkspaces.toast.notLoaded',
          defaultMessage: 'The HEAD of worktree {name} is not in the loaded history range yet. Load more history or switch the revision scope.',
        },
        { name: worktree.name },
      ),
      'info',
      4000,
    );
  const compare = (worktree: WorktreeView) => {
    const target = worktreeEntry(worktree, useHistory.getState().entries)?.id ?? worktree.commit;
    if (!target) return notLoaded(worktree);
    useHistory.getState().setCompareBase(target);
    useToastStore.getState().show(
      t(
        {
          id: 'parallelWorkspaces.toast.compareBaseSet',
          defaultMessage: 'Comparison base set to worktree {name}. Select another commit to inspect the range.',
        },
        { name: worktree.name },
      ),
      'success',
      4000,
    );
  };
  const reveal = (worktree: WorktreeView) => {
    const found = worktreeEntry(worktree, useHistory.getState().entries);
    if (!found) return notLoaded(worktree);
    useHistory.getState().requestRevealCommit(found.id);
  };
  const open = async (worktree: WorktreeView) => {
    const tabs = useRepoTabs.getState().actions;
    try {
      await openWorktreeTab(worktree.path, {
        openRepo: (target) => useRepo.getState().open(target),
        parentRepoPath: useRepo.getState().path ?? '',
        stagePendingTabParentLink: tabs.stagePendingTabParentLink,
        clearPendingTabParentLink: tabs.clearPendingTabParentLink,
      });
    } catch (error) {
      useToastStore.getState().show(error instanceof Error ? error.message : String(error), 'error', ERROR_DURATION_MS);
    }
  };
  const button = (label: string, action: () => void, testId: string) => (
    <button type="button" data-testid={testId} className="rounded border border-border px-1.5 hover:bg-surface-hover" onClick={action}>
      {label}
    </button>
  );

  return (
    <div data-testid="worktree-strip" className="flex w-full items-center gap-2 overflow-x-auto text-xs">
      <span
        className="shrink-0 font-semibold"
        title={t({ id: 'parallelWorkspaces.heading.title', defaultMessage: 'Other worktrees of this repository, each with its own checkout' })}
      >
        {t({ id: 'parallelWorkspaces.heading', defaultMessage: 'Parallel workspaces' })} <span className="text-text-muted">{worktrees.length}</span>
      </span>
      {worktrees.map((worktree) => (
        <div
          key={worktree.path}
          data-testid="worktree-card"
          data-worktree-path={worktree.path}
          className="flex shrink-0 items-center gap-1.5 rounded border border-dashed border-border px-2 py-1"
        >
          {worktree.dirty ? (
            <span className="h-2 w-2 rounded-full bg-warning" title={t({ id: 'parallelWorkspaces.dirty', defaultMessage: 'Has uncommitted changes' })} />
          ) : null}
          {worktree.locked ? <span title={t({ id: 'parallelWorkspaces.locked', defaultMessage: 'Worktree is locked' })}>🔒</span> : null}
          <span className="font-semibold" dir="auto">
            {worktree.name}
          </span>
          <span className="text-text-muted" dir="auto">
            {worktree.headRef ? shortRefName(worktree.headRef) : t({ id: 'parallelWorkspaces.detached', defaultMessage: 'detached' })}
          </span>
          <code className="font-mono text-text-muted">{worktree.commit.slice(0, 7)}</code>
          {worktree.ahead !== null && worktree.behind !== null ? (
            <span
              title={t(
                {
                  id: 'parallelWorkspaces.counts.title',
                  defaultMessage: '{ahead} commit(s) ahead and {behind} behind your current checkout (the main worktree).',
                },
                { ahead: worktree.ahead, behind: worktree.behind },
              )}
            >
              <span className="text-success">+{worktree.ahead}</span> <span className="text-danger">−{worktree.behind}</span>
            </span>
          ) : null}
          {button(t({ id: 'parallelWorkspaces.action.compare', defaultMessage: 'Compare' }), () => compare(worktree), 'worktree-compare')}
          {button(t({ id: 'parallelWorkspaces.action.reveal', defaultMessage: 'Reveal' }), () => reveal(worktree), 'worktree-reveal')}
          {button(t({ id: 'parallelWorkspaces.action.open', defaultMessage: 'Open' }), () => void open(worktree), 'worktree-open')}
        </div>
      ))}
    </div>
  );
}
