// The active tab's way back to the repository it was opened from (a worktree or submodule).
import { useIntl } from 'react-intl';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { useRepo } from '../../session/pageSession';
import { useRepoTabs } from '../../session/tabs/repoTabs';

export function ParentLinkButton() {
  useIntl();
  const link = useRepoTabs((state) => state.tabs.find((tab) => tab.id === state.activeTabId)?.parentLink);
  if (!link) return null;
  const go = async () => {
    const tabs = useRepoTabs.getState();
    const key = normalizeRepoPathKey(link.parentPath);
    const parent = tabs.tabs.find((tab) => normalizeRepoPathKey(tab.path) === key);
    const repo = useRepo.getState();
    if (parent) {
      tabs.actions.activateTab(parent.id);
      if (parent.repoId && normalizeRepoPathKey(repo.path) !== key) await repo.activateCachedSession(parent.repoId, parent.path);
    } else {
      await openRepositoryPath({ path: link.parentPath, openRepo: (path) => useRepo.getState().open(path) });
    }
  };
  return (
    <button
      type="button"
      onClick={() => void go()}
      title={`Open parent repository ${link.parentName} for this ${link.kind} (${link.relativePath})`}
      className="flex h-7 shrink-0 items-center gap-1.5 rounded-md border border-border px-2 text-xs text-text-muted hover:bg-surface-hover hover:text-text"
    >
      <span className="rounded bg-surface-muted px-1 text-[9px] font-bold">{link.kind === 'worktree' ? 'WT' : 'SM'}</span>
      <span className="max-w-[140px] truncate">Parent: {link.parentName}</span>
    </button>
  );
}
