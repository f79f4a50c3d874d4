// The toolbar's context: the branch button with its divergence and checkout dropdown, the worktree
// dot and status, the upstream or publish pill, and the dirty submodules badge.
import { ChevronDown } from 'lucide-react';
import { openSubmoduleWithParentLink } from '../../repo';
import { useRepo } from '../../session/pageSession';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { LtrData } from '../../shared/DataText';
import { BranchCheckoutDropdown } from './BranchCheckoutDropdown';
import { BADGE, type RepoToolbarModel } from './useRepoToolbar';

export function ToolbarContextGroup({ tb }: { tb: RepoToolbarModel }) {
  const { t, dropdown, setDropdown, contextLabel, state, repoId, head, branchArea, dotTitle, statusText, dirtySubmodules, repoPath } = tb;
  return (
    <>
      <div ref={branchArea}>
        <button
          type="button"
          data-testid="branch-button"
          className="flex min-w-[118px] max-w-[164px] shrink-0 items-center gap-1 rounded border border-border px-2 py-0.5 text-start hover:bg-surface-hover"
          aria-expanded={dropdown}
          onClick={() => setDropdown((value) => !value)}
        >
          <span className="min-w-0 flex-1">
            <span className="block text-[10px] text-text-muted">{contextLabel}</span>
            <LtrData className="block truncate text-xs font-semibold">{state.label}</LtrData>
          </span>
          {state.divergence ? (
            <LtrData data-testid="divergence" className={BADGE}>
              {state.divergence}
            </LtrData>
          ) : null}
          <ChevronDown size={12} />
        </button>
        {dropdown && repoId ? <BranchCheckoutDropdown repoId={repoId} head={head} onDone={() => setDropdown(false)} /> : null}
      </div>
      <span title={dotTitle} className={`h-2 w-2 rounded-full ${state.dirty || !state.upstream ? 'bg-warning' : 'bg-success'}`} />
      <span data-testid="toolbar-status" className="whitespace-nowrap text-xs text-text-muted">
        {statusText}
      </span>
      {state.currentBranch && state.status !== 'loading' ? (
        state.upstream ? (
          <span
            className="hidden whitespace-nowrap rounded border border-border px-1.5 text-[10px] xl:inline"
            title={t('repoToolbar.upstreamPill.title', 'Upstream tracking reference')}
          >
            {t('repoToolbar.upstreamPill.label', 'Tracking {upstream}', { upstream: state.upstream })}
          </span>
        ) : (
          <span
            className="hidden whitespace-nowrap rounded border border-warning/50 px-1.5 text-[10px] xl:inline"
            title={t('repoToolbar.publishPendingPill.title', 'This branch exists only locally until it is published.')}
          >
            {t('repoToolbar.status.publishPending', 'Publish pending')}
          </span>
        )
      ) : null}
      {dirtySubmodules.length > 0 && repoPath ? (
        <button
          type="button"
          className="rounded border border-warning/50 px-1.5 text-[10px]"
          title={t(
            'repoToolbar.dirtySubmodules.title',
            '{count, plural, one {# submodule has uncommitted changes} other {# submodules have uncommitted changes}}',
            { count: dirtySubmodules.length },
          )}
          onClick={() => {
            const tabs = useRepoTabs.getState().actions;
            void openSubmoduleWithParentLink({
              repoPath,
              submodulePath: dirtySubmodules[0].path,
              openRepo: (path) => useRepo.getState().open(path),
              stagePendingTabParentLink: tabs.stagePendingTabParentLink,
              clearPendingTabParentLink: tabs.clearPendingTabParentLink,
            });
          }}
        >
          {t('repoToolbar.dirtySubmodules.badge', 'SM')} {t('repoToolbar.dirtySubmodules.label', '{count} dirty', { count: dirtySubmodules.length })}
        </button>
      ) : null}
    </>
  );
}
