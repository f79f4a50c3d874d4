// The strip above the history: the current branch with its divergence and worktree state, branch
// checkout, fetch, pull and push (publish without upstream), new branch, tag and stash, the
// history scope and the shortcuts to a terminal and the file browser. Remote actions are confirmed.
import { GitBranch, Tag } from 'lucide-react';
import type { ReactNode } from 'react';
import { SyncGuide } from './SyncGuide';
import { ToolbarDialogs } from './ToolbarDialogs';
import { ToolbarContextGroup } from './ToolbarContextGroup';
import { ToolbarSyncGroup } from './ToolbarSyncGroup';
import { ToolbarUtilitiesGroup } from './ToolbarUtilitiesGroup';
import { BUTTON, useRepoToolbar } from './useRepoToolbar';

function ToolbarGroup({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div role="group" aria-label={label} className="flex flex-wrap items-center gap-1">
      {children}
    </div>
  );
}

export function RepoToolbar() {
  const tb = useRepoToolbar();
  const { t, clean, repoId, busy, setCheckoutNew, setDialog } = tb;

  return (
    <div
      data-testid="repo-toolbar"
      className={`relative z-10 flex shrink-0 flex-col border-b border-border bg-surface text-text ${clean ? 'min-h-12' : 'min-h-14'}`}
    >
      {/* In a narrow column the actions wrap onto another row, in view and never under the panel
          beside it; the dropdown is placed against the toolbar. */}
      <div data-testid="repo-toolbar-strip" className={`flex min-w-0 flex-wrap items-center gap-x-3 gap-y-1 px-3 py-1.5 ${clean ? 'min-h-12' : 'min-h-14'}`}>
        <ToolbarGroup label={t('repoToolbar.section.context', 'Repository context')}>
          <ToolbarContextGroup tb={tb} />
        </ToolbarGroup>
        <ToolbarGroup label={t('repoToolbar.section.repositoryActions', 'Repository actions')}>
          <button
            type="button"
            className={BUTTON}
            disabled={!repoId || busy}
            onClick={() => {
              setCheckoutNew(true);
              setDialog('branch');
            }}
          >
            <GitBranch size={13} />
            {t('repoToolbar.action.newBranch', 'New Branch')}
          </button>
          <button type="button" className={BUTTON} disabled={!repoId || busy} onClick={() => setDialog('tag')}>
            <Tag size={13} />
            {t('repoToolbar.action.newTag', 'New Tag')}
          </button>
        </ToolbarGroup>
        <ToolbarGroup label={t('repoToolbar.section.syncActions', 'Sync actions')}>
          <ToolbarSyncGroup tb={tb} />
        </ToolbarGroup>
        <span className="flex-1" />
        <ToolbarGroup label={t('repoToolbar.section.utilities', 'Utilities')}>
          <ToolbarUtilitiesGroup tb={tb} />
        </ToolbarGroup>
      </div>
      {tb.showHelp && !clean ? <SyncGuide t={t} /> : null}

      <ToolbarDialogs
        t={t}
        dialog={tb.dialog}
        setDialog={setDialog}
        rebase={tb.rebase}
        setRebase={tb.setRebase}
        checkoutNew={tb.checkoutNew}
        setCheckoutNew={setCheckoutNew}
        repoId={repoId}
        head={tb.head}
        changeCount={tb.changeCount}
        state={tb.state}
        defaults={tb.defaults}
        remoteNames={tb.remoteNames}
        contextDetail={tb.contextDetail}
        run={tb.run}
      />
    </div>
  );
}
