// The sidebar's submodules: a count, how many have changes, and a row a submodule that opens it
// in a tab linked to this repository.
import { useIntl } from 'react-intl';
import { openSubmoduleWithParentLink, useSubmodules } from '../../repo';
import { useRepo } from '../../session/pageSession';
import { useSubmoduleContextMenu } from '../../session/refs/objectMenuStores';
import { sortSubmodules } from '../../session/refs/sidebarModel';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { LtrData } from '../../shared/DataText';
import { joinRepoPath } from '../../shared/repoPaths/pathKey';
import { failureNotice, M, toast, type Format } from './gitSidebarMessages';
import { EmptyNote, ICON_BUTTON, openMenuAtPointer, Pill, SidebarRow, SidebarSection } from './sidebarParts';

export interface SidebarSubmodulesProps {
  repoId: string | null;
  repoPath: string | null;
  bridgeReady: boolean;
  open: boolean;
  onToggle(): void;
  onAdd(): void;
}

export function SidebarSubmodules({ repoId, repoPath, bridgeReady, open, onToggle, onAdd }: SidebarSubmodulesProps) {
  const intl = useIntl();
  const f: Format = (descriptor, values) => intl.formatMessage(descriptor, values);
  const submodules = useSubmodules((state) => state.items);
  const submoduleAdding = useSubmodules((state) => state.actionInFlight === 'add');
  const dirtySubmodules = submodules.filter((item) => item.is_dirty).length;

  async function openSubmodule(path: string) {
    if (!repoPath) {
      toast().error(f(M.submoduleNeedsRepoOpen));
      return;
    }
    const tabs = useRepoTabs.getState().actions;
    try {
      await openSubmoduleWithParentLink({
        repoPath,
        submodulePath: path,
        openRepo: (target) => useRepo.getState().open(target),
        stagePendingTabParentLink: tabs.stagePendingTabParentLink,
        clearPendingTabParentLink: tabs.clearPendingTabParentLink,
      });
    } catch (error) {
      failureNotice(error, f(M.submoduleOpenAction), (message) => f(M.submoduleOpenFailed, { error: message }));
    }
  }

  return (
    <SidebarSection
      id="submodules"
      title={f(M.submodules)}
      open={open}
      onToggle={onToggle}
      actions={
        <button
          type="button"
          className={ICON_BUTTON}
          aria-label={f(M.addSubmoduleName)}
          title={repoId ? f(M.addSubmoduleTitle) : f(M.submoduleNeedsRepo)}
          disabled={submoduleAdding}
          onClick={() => (repoId ? onAdd() : toast().error(f(M.submoduleNeedsRepo)))}
        >
          {f(M.addSubmodule)}
        </button>
      }
    >
      {submodules.length ? (
        <p className="flex gap-2 px-2 text-[11px] text-text-muted">
          {f(M.submoduleCount, { count: submodules.length })}
          {dirtySubmodules ? (
            <span className="text-[var(--color-warning)]" title={f(M.dirtySubmoduleHint)}>
              {f(M.dirtyCount, { count: dirtySubmodules })}
            </span>
          ) : null}
        </p>
      ) : (
        <EmptyNote title={f(M.noSubmodules)} hint={f(M.noSubmodulesHint)} />
      )}
      {sortSubmodules(submodules).map((item) => {
        const fullPath = repoPath ? joinRepoPath(repoPath, item.path) : item.path;
        let title = bridgeReady ? f(M.submoduleTitle, { name: item.name }) : f(M.submoduleNoBridge);
        if (item.is_dirty) title += f(M.submoduleDirtyTitle);
        title += f(M.submodulePathTitle, { path: fullPath, commit: item.head_oid.slice(0, 12) });
        return (
          <SidebarRow
            key={item.path}
            data-row={`submodule:${item.path}`}
            disabled={!repoPath}
            title={title}
            onClick={() => void openSubmodule(item.path)}
            onContextMenu={(event) => openMenuAtPointer(event, (x, y) => useSubmoduleContextMenu.getState().open(x, y, item))}
          >
            <span className="flex min-w-0 flex-1 flex-col">
              <LtrData className="truncate">{item.name}</LtrData>
              <LtrData className="truncate text-[11px] text-text-muted">{item.path}</LtrData>
            </span>
            <Pill title={f(M.submoduleOf, { repo: repoPath ?? f(M.currentRepository) })}>SM</Pill>
            {item.is_dirty ? <Pill tone="warning">DIRTY</Pill> : null}
            <LtrData className="font-mono text-[11px] text-text-muted">{item.head_oid.slice(0, 7)}</LtrData>
          </SidebarRow>
        );
      })}
    </SidebarSection>
  );
}
