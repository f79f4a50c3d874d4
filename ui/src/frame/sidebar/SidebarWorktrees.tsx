// The sidebar's worktrees: a count, how many have changes, and a row a worktree that opens it in
// a tab; creating one happens in the operations mode.
import { useIntl } from 'react-intl';
import { Lock, Plus } from 'lucide-react';
import { useRepo } from '../../session/pageSession';
import { useWorktreeContextMenu } from '../../session/refs/objectMenuStores';
import { sortWorktrees, worktreeRowLabel, type WorktreeItem } from '../../session/refs/sidebarModel';
import { openWorktreeTab } from '../../session/tabs/openWorktreeTab';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { LtrData } from '../../shared/DataText';
import { failureNotice, M, type Format } from './gitSidebarMessages';
import { EmptyNote, ICON_BUTTON, openMenuAtPointer, Pill, SidebarRow, SidebarSection } from './sidebarParts';

export interface SidebarWorktreesProps {
  repoPath: string | null;
  bridgeReady: boolean;
  open: boolean;
  onToggle(): void;
  worktrees: WorktreeItem[];
  isCurrentPath(path: string): boolean;
}

export function SidebarWorktrees({ repoPath, bridgeReady, open, onToggle, worktrees, isCurrentPath }: SidebarWorktreesProps) {
  const intl = useIntl();
  const f: Format = (descriptor, values) => intl.formatMessage(descriptor, values);
  const layout = useLayoutStore((state) => state.actions);
  const dirtyWorktrees = worktrees.filter((item) => item.is_dirty).length;
  const mainWorktree = worktrees.find((item) => item.is_main)?.path;

  async function openWorktree(path: string) {
    const tabs = useRepoTabs.getState().actions;
    try {
      await openWorktreeTab(path, {
        openRepo: (target) => useRepo.getState().open(target),
        parentRepoPath: mainWorktree ?? repoPath ?? '',
        stagePendingTabParentLink: tabs.stagePendingTabParentLink,
        clearPendingTabParentLink: tabs.clearPendingTabParentLink,
      });
    } catch (error) {
      failureNotice(error, f(M.worktreeOpenAction), (message) => f(M.worktreeOpenFailed, { error: message }));
    }
  }

  return (
    <SidebarSection
      id="worktrees"
      title={f(M.worktrees)}
      open={open}
      onToggle={onToggle}
      actions={
        <button type="button" className={ICON_BUTTON} title={f(M.worktreeOps)} aria-label={f(M.worktreeOps)} onClick={() => layout.setActiveMode('ops')}>
          <Plus aria-hidden className="h-3.5 w-3.5" />
        </button>
      }
    >
      {worktrees.length ? (
        <p className="flex gap-2 px-2 text-[11px] text-text-muted">
          {f(M.worktreeCount, { count: worktrees.length })}
          {dirtyWorktrees ? <span className="text-[var(--color-warning)]">{f(M.dirtyCount, { count: dirtyWorktrees })}</span> : null}
        </p>
      ) : (
        <EmptyNote title={f(M.noWorktrees)} hint={f(M.noWorktreesHint)}>
          <button
            type="button"
            className="w-fit rounded-md border border-border px-2 py-0.5 text-xs text-text hover:bg-surface-hover"
            onClick={() => layout.setActiveMode('ops')}
          >
            {f(M.createInOps)}
          </button>
        </EmptyNote>
      )}
      {sortWorktrees(worktrees, isCurrentPath).map((item) => {
        const current = isCurrentPath(item.path);
        const title = !bridgeReady
          ? f(M.worktreeNoBridge)
          : current
            ? f(M.worktreeCurrent)
            : item.is_dirty
              ? f(M.worktreeDirty, { path: item.path })
              : f(M.worktreeOpen, { path: item.path });
        return (
          <SidebarRow
            key={item.path}
            data-row={`worktree:${item.path}`}
            disabled={current}
            active={current}
            title={title}
            onClick={() => void openWorktree(item.path)}
            onContextMenu={(event) => openMenuAtPointer(event, (x, y) => useWorktreeContextMenu.getState().open(x, y, item.path))}
          >
            <span className="flex min-w-0 flex-1 flex-col">
              <LtrData className="truncate">{worktreeRowLabel(item)}</LtrData>
              <LtrData className="truncate text-[11px] text-text-muted">{item.path}</LtrData>
            </span>
            {item.is_dirty ? <Pill tone="warning">DIRTY</Pill> : null}
            {!item.is_main && item.head ? <Pill title={f(M.worktreeBranch, { head: item.head })}>BR</Pill> : null}
            {item.is_main ? <Pill>MAIN</Pill> : null}
            {current ? <Pill tone="accent">ACTIVE</Pill> : null}
            {item.locked ? <Lock aria-label={f(M.worktreeLocked)} className="h-3 w-3 text-text-muted" /> : null}
          </SidebarRow>
        );
      })}
    </SidebarSection>
  );
}
