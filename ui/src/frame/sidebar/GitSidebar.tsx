// The references sidebar of the code mode: a guide, the workspace refs summary, and the sections
// of local branches, remotes, tags, stashes, submodules, worktrees and files. A click reveals or
// opens the object; a right-click opens that object's menu with what the row shows.
import { useMemo, useState } from 'react';
import { useIntl } from 'react-intl';
import { useRemoteAccounts } from '../../security';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { useSubmodules } from '../../repo';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { useTags } from '../../session/refs/referenceStores';
import { branchesInOtherWorktrees, isSectionOpen, type SidebarSection as SectionId, type WorktreeItem } from '../../session/refs/sidebarModel';
import { useStashes } from '../../session/refs/stashStore';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { BranchContextMenu, StashContextMenu, StashInspector, TagContextMenu, WorktreeContextMenu } from '../../refs';
import { RemoteContextMenu } from '../../remote';
import { AddSubmoduleDialog, RepoFileTree, SubmoduleContextMenu } from '../../repo';
import { M, type Format } from './gitSidebarMessages';
import { EmptyNote, ReferenceRows, SidebarSection } from './sidebarParts';
import { SidebarStashes } from './SidebarStashes';
import { SidebarSubmodules } from './SidebarSubmodules';
import { SidebarWorktrees } from './SidebarWorktrees';
import { SidebarGuide } from './SidebarGuide';
import { SidebarRefsSummary } from './SidebarRefsSummary';
import { BranchRow, TagRow } from './SidebarRefRows';
import { SidebarLocalSection, SidebarRemoteSection } from './SidebarBranchSections';
import { SidebarStashDialog } from './SidebarStashDialog';
import { revealInHistory } from './sidebarReveal';
import { useSidebarBranches } from './useSidebarBranches';
import { useSidebarLoads } from './useSidebarLoads';

export { branchesHolding } from './sidebarSummary';

const TAG_ROW_HEIGHT = 30;

/** The branch and tag menus, drawn here only when no stage draws them. */
function SharedRefMenus() {
  return (
    <>
      <BranchContextMenu />
      <TagContextMenu />
    </>
  );
}

export interface GitSidebarProps {
  bridgeReady: boolean;
  renderSharedContextMenus?: boolean;
}

export function GitSidebar({ bridgeReady, renderSharedContextMenus = true }: GitSidebarProps) {
  const intl = useIntl();
  const f: Format = (descriptor, values) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const head = useRepo((state) => state.head);
  const sections = useLayoutStore((state) => state.gitSidebarSections) as unknown as Partial<Record<string, boolean>>;
  const open = (id: SectionId) => isSectionOpen(sections, id);
  const branches = useSidebarBranches(repoId, { local: open('local') }, f);
  const tags = useTags((state) => state.tags);
  const stashes = useStashes((state) => state.stashes);
  const changeCount = useStatus((state) => state.changeCount);
  const worktrees = useWorktrees((state) => state.items) as WorktreeItem[];
  const submodules = useSubmodules((state) => state.items);
  const bindingsRepo = useRemoteAccounts((state) => state.repoId);
  const allBindings = useRemoteAccounts((state) => state.bindings);
  const bindings = bindingsRepo === repoId ? allBindings : [];
  const layout = useLayoutStore((state) => state.actions);
  const [stashDialogOpen, setStashDialogOpen] = useState(false);
  const [includeUntracked, setIncludeUntracked] = useState(false);
  const [addSubmoduleOpen, setAddSubmoduleOpen] = useState(false);
  const counts = { tags: tags.length, stashes: stashes.length, worktrees: worktrees.length, submodules: submodules.length };
  useSidebarLoads(repoId, bridgeReady, counts);

  const setOpen = (id: SectionId, shown: boolean) => layout.setGitSidebarSection(id as never, shown);
  const toggle = (id: SectionId) => setOpen(id, !open(id));
  const isCurrentPath = (path: string) => !!repoPath && normalizeRepoPathKey(path) === normalizeRepoPathKey(repoPath);
  const elsewhere = useMemo(() => branchesInOtherWorktrees(worktrees, isCurrentPath), [worktrees, repoPath]); // eslint-disable-line react-hooks/exhaustive-deps
  const reveal = (ref: string | undefined, target?: string) => void revealInHistory(repoId, f, ref, target);
  const branchRow = (detail: BranchDetail, label: string) => (
    <BranchRow
      key={detail.fullRef}
      detail={detail}
      label={label}
      head={head}
      worktreePath={detail.isRemote ? undefined : elsewhere.get(detail.shortName)}
      f={f}
      reveal={reveal}
    />
  );
  const openStashDialog = () => {
    setIncludeUntracked(false);
    setOpen('stashes', true);
    setStashDialogOpen(true);
  };
  const dirty = { worktrees: worktrees.filter((item) => item.is_dirty).length, submodules: submodules.filter((item) => item.is_dirty).length };

  return (
    <div data-testid="git-sidebar" className="flex flex-col text-text">
      <SidebarGuide f={f} />
      <SidebarRefsSummary f={f} counts={counts} dirty={dirty} onOpen={(id) => setOpen(id, true)} />
      {branches.searchable ? (
        <input
          type="search"
          data-testid="sidebar-branch-filter"
          className="mx-2 my-1 rounded border border-border bg-surface px-2 py-1 text-xs"
          placeholder={f({ id: 'repoToolbar.branchDropdown.filterPlaceholder', defaultMessage: 'Filter branches...' })}
          aria-label={f({ id: 'repoToolbar.branchDropdown.filterPlaceholder', defaultMessage: 'Filter branches...' })}
          value={branches.branchFilter}
          onChange={(event) => branches.setBranchFilter(event.target.value)}
        />
      ) : null}
      <SidebarLocalSection f={f} branches={branches} open={open('local')} onToggle={() => toggle('local')} branchRow={branchRow} />

      <SidebarRemoteSection
        f={f}
        branches={branches}
        open={open('remote')}
        onToggle={() => toggle('remote')}
        branchRow={branchRow}
        repoId={repoId}
        bindings={bindings}
      />

      <SidebarSection id="tags" title={f(M.tags)} open={open('tags')} onToggle={() => toggle('tags')}>
        {tags.length ? (
          <p className="px-2 text-[11px] text-text-muted">{f(M.tagCount, { count: tags.length })}</p>
        ) : (
          <EmptyNote title={f(M.noTags)} hint={f(M.noTagsHint)} />
        )}
        <ReferenceRows
          items={tags}
          rowHeight={TAG_ROW_HEIGHT}
          render={(tag) => <TagRow key={tag.fullRef || `refs/tags/${tag.name}`} tag={tag} head={head} f={f} reveal={reveal} />}
        />
      </SidebarSection>

      <SidebarStashes
        repoId={repoId}
        open={open('stashes')}
        onToggle={() => toggle('stashes')}
        canStash={!!repoId && changeCount > 0}
        changeCount={changeCount}
        onCreate={openStashDialog}
      />

      <SidebarSubmodules
        repoId={repoId}
        repoPath={repoPath}
        bridgeReady={bridgeReady}
        open={open('submodules')}
        onToggle={() => toggle('submodules')}
        onAdd={() => setAddSubmoduleOpen(true)}
      />

      <SidebarWorktrees
        repoPath={repoPath}
        bridgeReady={bridgeReady}
        open={open('worktrees')}
        onToggle={() => toggle('worktrees')}
        worktrees={worktrees}
        isCurrentPath={isCurrentPath}
      />

      <SidebarSection id="files" title={f(M.files)} open={open('files')} onToggle={() => toggle('files')}>
        <div className="h-[18rem]">
          <RepoFileTree bridgeReady={bridgeReady} />
        </div>
      </SidebarSection>

      {renderSharedContextMenus ? <SharedRefMenus /> : null}
      <RemoteContextMenu />
      <StashContextMenu />
      <StashInspector />
      <SubmoduleContextMenu bridgeReady={bridgeReady} />
      <WorktreeContextMenu bridgeReady={bridgeReady} />
      <AddSubmoduleDialog isOpen={addSubmoduleOpen} items={submodules} onClose={() => setAddSubmoduleOpen(false)} />
      <SidebarStashDialog
        f={f}
        isOpen={stashDialogOpen}
        onClose={() => setStashDialogOpen(false)}
        repoId={repoId}
        head={head}
        changeCount={changeCount}
        includeUntracked={includeUntracked}
        setIncludeUntracked={setIncludeUntracked}
      />
    </div>
  );
}
