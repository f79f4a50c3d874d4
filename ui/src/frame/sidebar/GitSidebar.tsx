// The references sidebar of the code mode: a guide, the workspace refs summary, and the sections
// of local branches, remotes, tags, stashes, submodules, worktrees and files. A click reveals or
// opens the object; a right-click opens that object's menu with what the row shows.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { MoreHorizontal, Plus, X } from 'lucide-react';
import { sendCommand } from '../../bridge/commands';
import { branchRelationBadge, branchRelationSummary, branchRelationTitle, branchSectionLayout, partitionBranchesByFocus } from '../../refs';
import { useBranchContextMenu, useTagContextMenu } from '../../shared/menus/contextMenuStores';
import { openAddRemote, openRemotesAndAccounts } from '../../remote';
import { useRemoteAccounts } from '../../security';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStatus } from '../../session/status/statusStore';
import { useSubmodules } from '../../repo';
import { REFRESH_SUBMODULES_EVENT } from '../../repo';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import type { BranchDetail, TagRecord } from '../../session/refs/referenceRecords';
import { SCOPE_LOCAL } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { revealRefInHistory } from '../../refs';
import {
  branchesInOtherWorktrees,
  createSectionAutoOpen,
  groupRemoteBranches,
  isSectionOpen,
  nonCommitTargetType,
  relationPill,
  tagMenuTarget,
  tagRowTitle,
  type AutoOpenKind,
  type SidebarSection as SectionId,
  type WorktreeItem,
} from '../../session/refs/sidebarModel';
import { M, toast, type Format } from './gitSidebarMessages';
import { EmptyNote, ICON_BUTTON, openMenuAtPointer, Pill, ReferenceRows, SidebarRow, SidebarSection, WINDOWING_THRESHOLD } from './sidebarParts';
import { SidebarRemoteGroup } from './SidebarRemoteGroup';
import { SidebarStashes } from './SidebarStashes';
import { SidebarSubmodules } from './SidebarSubmodules';
import { SidebarWorktrees } from './SidebarWorktrees';

const BRANCH_ROW_HEIGHT = 46;
const TAG_ROW_HEIGHT = 30;
const NO_DETAILS: BranchDetail[] = [];

/** The branches whose full reference holds the filter text, in any case; all of them for none. */
export function branchesHolding(details: BranchDetail[], filter: string): BranchDetail[] {
  const needle = filter.trim().toLowerCase();
  return needle ? details.filter((detail) => detail.fullRef.toLowerCase().includes(needle)) : details;
}
import { useStashes } from '../../session/refs/stashStore';
import { useWorktrees } from '../../session/refs/worktreeStore';
import { BranchContextMenu } from '../../refs';
import { RemoteContextMenu } from '../../remote';
import { TagContextMenu } from '../../refs';
import { StashContextMenu } from '../../refs';
import { StashInspector } from '../../refs';
import { SubmoduleContextMenu } from '../../repo';
import { WorktreeContextMenu } from '../../refs';
import { AddSubmoduleDialog } from '../../repo';
import { RepoFileTree } from '../../repo';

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
  const remotes = useRepo((state) => state.remotes);
  // Another repository's branches, or none yet, are never shown as this one's. The store holds a
  // bounded set (the checked-out branch and what it tracks); each section reads its own pages.
  const sections = useLayoutStore((state) => state.gitSidebarSections) as unknown as Partial<Record<string, boolean>>;
  const open = (id: SectionId) => isSectionOpen(sections, id);
  const branchesRepo = useBranches((state) => state.repoId);
  const branchesLoading = useBranches((state) => state.loading);
  const branchesShown = !!repoId && branchesRepo === repoId;
  const storedLocal = useBranches((state) => state.localDetails);
  const storedRemote = useBranches((state) => state.remoteDetails);
  const localTotal = useBranches((state) => state.localTotal);
  const remoteTotal = useBranches((state) => state.remoteTotal);
  const [branchFilter, setBranchFilter] = useState('');
  // A long listing is searched: the filter shows from more branches than a window of rows on.
  const searchable = branchesShown && localTotal + remoteTotal > WINDOWING_THRESHOLD;
  const shownFilter = searchable ? branchFilter : '';
  const localListing = useBranchListing(repoId, { scope: SCOPE_LOCAL, query: shownFilter, enabled: branchesShown && open('local') });
  const localAll = branchesShown ? storedLocal : NO_DETAILS;
  const remoteAll = branchesShown ? storedRemote : NO_DETAILS;
  const localShown = useMemo(() => branchesHolding(localAll, localListing.query), [localAll, localListing.query]);
  const remoteShown = useMemo(() => branchesHolding(remoteAll, shownFilter), [remoteAll, shownFilter]);
  const opening = useRepoTabs((state) => state.tabs.some((tab) => tab.id === state.activeTabId && !!tab.path));
  const branchesPending = repoId
    ? !branchesShown || (branchesLoading && localAll.length === 0) || (localListing.loading && localListing.items.length === 0)
    : opening;
  useEffect(() => setBranchFilter(''), [repoId]);
  const tags = useTags((state) => state.tags);
  const stashes = useStashes((state) => state.stashes);
  const changeCount = useStatus((state) => state.changeCount);
  const worktrees = useWorktrees((state) => state.items) as WorktreeItem[];
  const submodules = useSubmodules((state) => state.items);
  const bindingsRepo = useRemoteAccounts((state) => state.repoId);
  const allBindings = useRemoteAccounts((state) => state.bindings);
  const bindings = bindingsRepo === repoId ? allBindings : [];
  const showHelp = useLayoutStore((state) => state.gitSidebarShowHelp);
  const presentation = useLayoutStore((state) => state.workspacePresentationMode);
  const focusMode = useLayoutStore((state) => state.branchFocusMode);
  const layout = useLayoutStore((state) => state.actions);
  const [stashDialogOpen, setStashDialogOpen] = useState(false);
  const [includeUntracked, setIncludeUntracked] = useState(false);
  const [addSubmoduleOpen, setAddSubmoduleOpen] = useState(false);
  const autoOpen = useRef(createSectionAutoOpen());

  const setOpen = (id: SectionId, shown: boolean) => layout.setGitSidebarSection(id as never, shown);
  const toggle = (id: SectionId) => setOpen(id, !open(id));

  useEffect(() => {
    if (!repoId || !bridgeReady) {
      autoOpen.current.reset();
      return;
    }
    void useTags.getState().load(repoId);
    void useStashes.getState().load(repoId);
    void useWorktrees.getState().load(repoId);
    void useSubmodules.getState().load(repoId);
    void useRemoteAccounts.getState().load(repoId);
  }, [repoId, bridgeReady]);

  useEffect(() => {
    const reload = () => void useSubmodules.getState().refresh();
    window.addEventListener(REFRESH_SUBMODULES_EVENT, reload);
    return () => window.removeEventListener(REFRESH_SUBMODULES_EVENT, reload);
  }, []);

  const counts: Record<AutoOpenKind, number> = { tags: tags.length, stashes: stashes.length, worktrees: worktrees.length, submodules: submodules.length };
  useEffect(() => {
    if (!repoId || !bridgeReady) return;
    for (const kind of Object.keys(counts) as AutoOpenKind[]) {
      if (autoOpen.current.shouldOpen(repoId, kind, counts[kind]) && !isSectionOpen(useLayoutStore.getState().gitSidebarSections as never, kind)) {
        useLayoutStore.getState().actions.setGitSidebarSection(kind as never, true);
      }
    }
  });

  const isCurrentPath = (path: string) => !!repoPath && normalizeRepoPathKey(path) === normalizeRepoPathKey(repoPath);
  const elsewhere = useMemo(() => branchesInOtherWorktrees(worktrees, isCurrentPath), [worktrees, repoPath]); // eslint-disable-line react-hooks/exhaustive-deps
  // The focus split comes from the stored set; the rest of each list is the pages it read.
  const partition = useMemo(() => partitionBranchesByFocus(localShown, remoteShown), [localShown, remoteShown]);
  const localItems = localListing.items;
  const localOthers = useMemo(() => localItems.filter((detail) => !partition.focusedRefs.has(detail.fullRef)), [localItems, partition]);
  const localLayout = branchSectionLayout(localItems, partition.focusedLocal, localOthers, focusMode, {
    default: f(M.localLabel),
    focus: f(M.focus),
    secondary: f(M.otherBranches),
  });
  const groups = useMemo(() => groupRemoteBranches(remotes, remoteShown, partition.focusedRefs, focusMode), [remotes, remoteShown, partition, focusMode]);
  const loadingMore = f({ id: 'common.loadingEllipsis', defaultMessage: 'Loading...' });
  const localMore = localListing.complete ? undefined : { label: loadingMore, ask: localListing.more };
  const remoteLayout = branchSectionLayout(
    groups,
    groups.filter((group) => group.hasFocused),
    groups.filter((group) => !group.hasFocused),
    focusMode,
    {
      default: f(M.remoteLabel),
      focus: f(M.focus),
      secondary: f(M.otherRemotes),
    },
  );
  const dirtyWorktrees = worktrees.filter((item) => item.is_dirty).length;
  const dirtySubmodules = submodules.filter((item) => item.is_dirty).length;

  async function reveal(ref: string | undefined, target?: string) {
    if (!repoId) return;
    const history = useHistory.getState();
    const outcome = await revealRefInHistory(ref, target, {
      repoId,
      entries: () => useHistory.getState().entries,
      historyRepoId: () => useHistory.getState().repoId,
      currentRevision: () => useHistory.getState().currentRevision,
      subscribe: (id, revision) => history.subscribe(id, revision),
      jumpToDate: (seconds) => useHistory.getState().jumpToDate(seconds),
      requestRevealRef: (name, options) => useHistory.getState().requestRevealRef(name, options),
      fetchPage: (args) => sendCommand('rpc_history_fetch_page', { ...args }),
      loadMore: async () => {
        const before = useHistory.getState().entries.length;
        await useHistory.getState().loadMore();
        return useHistory.getState().entries.length > before;
      },
    });
    if (outcome.kind === 'missing') toast().show(f(M.refMissing), 'error', 5000);
    else if (outcome.kind === 'failed') toast().show(f(M.revealFailed, { ref: (ref ?? '').replace(/^refs\/(heads|remotes|tags)\//, '') }), 'info', 4000);
  }

  function branchRow(detail: BranchDetail, label: string) {
    const active = detail.isActive || detail.fullRef === head;
    const branchKind = f(detail.isRemote ? M.kindRemote : M.kindBranch);
    const badge = branchRelationBadge(detail);
    const summary = branchRelationSummary(detail);
    const worktreePath = detail.isRemote ? undefined : elsewhere.get(detail.shortName);
    return (
      <SidebarRow
        key={detail.fullRef}
        data-row={detail.fullRef}
        active={active}
        title={f(active ? M.branchActive : M.branchIdle, { branchKind, name: detail.shortName })}
        onClick={() => void reveal(detail.fullRef)}
        onContextMenu={(event) =>
          openMenuAtPointer(event, (x, y) =>
            useBranchContextMenu
              .getState()
              .open(x, y, { fullRef: detail.fullRef, shortName: detail.shortName, isRemote: detail.isRemote, isActive: detail.isActive }),
          )
        }
      >
        <span className="flex min-w-0 flex-1 flex-col">
          <LtrData className="truncate">{label}</LtrData>
          {summary ? <span className="truncate text-[11px] text-text-muted">{summary}</span> : null}
        </span>
        {badge ? (
          <Pill tone={badge === 'UPSTREAM' ? 'upstream' : 'muted'} title={branchRelationTitle(badge, summary)}>
            <LtrData>{relationPill(badge)}</LtrData>
          </Pill>
        ) : null}
        {worktreePath ? <Pill title={f(M.otherWorktree, { path: worktreePath })}>WT</Pill> : null}
        {active ? <span aria-hidden className="h-1.5 w-1.5 shrink-0 rounded-full bg-accent" /> : null}
      </SidebarRow>
    );
  }

  const groupLabel = (label: string | undefined) =>
    label ? <p className="px-2 pt-1 text-[10px] font-semibold tracking-wide text-text-muted uppercase">{label}</p> : null;

  function tagRow(tag: TagRecord) {
    const fullRef = tag.fullRef || `refs/tags/${tag.name}`;
    const active = fullRef === head;
    const targetType = nonCommitTargetType(tag);
    let title = f(tagRowTitle(tag.kind), { name: tag.name, targetTypeLabel: targetType ? f(M.tagTargetType, { targetType }) : '' });
    if (tag.kind === 'annotated' && tag.annotation) title += ` ${tag.annotation}`;
    return (
      <SidebarRow
        key={fullRef}
        data-row={fullRef}
        active={active}
        title={title}
        onClick={() => {
          if (targetType) toast().show(f(M.tagSnapshot, { name: tag.name, targetType }), 'info', 6000);
          else void reveal(fullRef, tag.target);
        }}
        onContextMenu={(event) => openMenuAtPointer(event, (x, y) => useTagContextMenu.getState().open(x, y, tagMenuTarget(tag, active)))}
      >
        <LtrData className="min-w-0 flex-1 truncate">{tag.name}</LtrData>
        {tag.kind === 'signed' ? <Pill tone="tag">SIGNED</Pill> : tag.kind === 'annotated' ? <Pill tone="tag">ANNOT</Pill> : null}
        {targetType ? <Pill tone="warning">{targetType}</Pill> : null}
      </SidebarRow>
    );
  }

  const openStashDialog = () => {
    setIncludeUntracked(false);
    setOpen('stashes', true);
    setStashDialogOpen(true);
  };
  const canStash = !!repoId && changeCount > 0;
  const summaryPills = [
    { id: 'tags' as const, label: f(M.summaryTags), count: tags.length },
    { id: 'stashes' as const, label: f(M.summaryStashes), count: stashes.length },
    {
      id: 'worktrees' as const,
      label: f(M.summaryWorktrees),
      count: worktrees.length,
      dirty: dirtyWorktrees,
      title: dirtyWorktrees ? f(M.dirtyWorktrees, { count: dirtyWorktrees }) : f(M.openWorktrees),
    },
    {
      id: 'submodules' as const,
      label: f(M.summarySubmodules),
      count: submodules.length,
      dirty: dirtySubmodules,
      title: dirtySubmodules ? f(M.dirtySubmodules, { count: dirtySubmodules }) : f(M.openSubmodules),
    },
  ].filter((pill) => pill.count > 0);

  return (
    <div data-testid="git-sidebar" className="flex flex-col text-text">
      {showHelp ? (
        <div className="m-2 flex flex-col gap-1.5 rounded-lg border border-border bg-surface p-2.5 text-xs">
          <div className="flex items-start gap-2">
            <div className="flex-1">
              <p className="font-semibold text-text">{f(M.guideTitle)}</p>
              <p className="text-text-muted">{f(M.guideLead)}</p>
            </div>
            <button
              type="button"
              className={ICON_BUTTON}
              title={f(M.guideHide)}
              aria-label={f(M.guideHide)}
              onClick={() => layout.setGitSidebarShowHelp(false)}
            >
              <X aria-hidden className="h-3.5 w-3.5" />
            </button>
          </div>
          <ul className="list-disc ps-4 text-text-muted">
            <li>{f(M.guideRefs)}</li>
            <li>{f(M.guideRemotes)}</li>
            <li>{f(M.guideSummary)}</li>
          </ul>
        </div>
      ) : presentation !== 'clean' ? (
        <button
          type="button"
          className="m-2 w-fit rounded-full border border-border px-2 py-0.5 text-xs text-text-muted hover:text-text"
          onClick={() => layout.setGitSidebarShowHelp(true)}
        >
          {f(M.guideShow)}
        </button>
      ) : null}

      {summaryPills.length ? (
        <div data-testid="workspace-refs" className="flex flex-col gap-1 px-2 pb-2">
          <p className="text-[10px] font-semibold tracking-wide text-text-muted uppercase">{f(M.summaryTitle)}</p>
          <div className="flex flex-wrap gap-1">
            {summaryPills.map((pill) => (
              <button
                key={pill.id}
                type="button"
                title={pill.title}
                onClick={() => setOpen(pill.id, true)}
                className="inline-flex items-center gap-1 rounded-full border border-border px-2 py-0.5 text-xs hover:bg-surface-hover"
              >
                {pill.label} <span className="text-text-muted">{pill.count}</span>
                {pill.dirty ? <span aria-hidden className="h-1.5 w-1.5 rounded-full bg-[var(--color-warning)]" /> : null}
              </button>
            ))}
          </div>
        </div>
      ) : null}

      {searchable ? (
        <input
          type="search"
          data-testid="sidebar-branch-filter"
          className="mx-2 my-1 rounded border border-border bg-surface px-2 py-1 text-xs"
          placeholder={f({ id: 'repoToolbar.branchDropdown.filterPlaceholder', defaultMessage: 'Filter branches...' })}
          aria-label={f({ id: 'repoToolbar.branchDropdown.filterPlaceholder', defaultMessage: 'Filter branches...' })}
          value={branchFilter}
          onChange={(event) => setBranchFilter(event.target.value)}
        />
      ) : null}
      <SidebarSection id="local" title={f(M.local)} open={open('local')} onToggle={() => toggle('local')}>
        {branchesPending ? (
          <p data-testid="branches-loading" role="status" className="px-3 py-1 text-xs text-text-muted">
            {f(M.loadingBranches)}
          </p>
        ) : localItems.length === 0 && localListing.complete ? (
          <EmptyNote title={f(M.noBranches)} />
        ) : null}
        {localItems.length ? (
          <>
            {localLayout.secondaryLabel || localLayout.primaryLabel !== f(M.localLabel) ? groupLabel(localLayout.primaryLabel) : null}
            <ReferenceRows
              items={localLayout.primary}
              rowHeight={BRANCH_ROW_HEIGHT}
              render={(detail) => branchRow(detail, detail.shortName)}
              more={localLayout.primary === localItems ? localMore : undefined}
            />
            {groupLabel(localLayout.secondaryLabel)}
            <ReferenceRows
              items={localLayout.secondary}
              rowHeight={BRANCH_ROW_HEIGHT}
              render={(detail) => branchRow(detail, detail.shortName)}
              more={localLayout.secondary === localOthers ? localMore : undefined}
            />
          </>
        ) : null}
      </SidebarSection>

      <SidebarSection
        id="remote"
        title={f(M.remote)}
        open={open('remote')}
        onToggle={() => toggle('remote')}
        actions={
          <span className="flex opacity-0 group-hover/section:opacity-100 focus-within:opacity-100">
            <button type="button" className={ICON_BUTTON} title={f(M.manageRemotes)} aria-label={f(M.manageRemotes)} onClick={openRemotesAndAccounts}>
              <MoreHorizontal aria-hidden className="h-3.5 w-3.5" />
            </button>
            <button type="button" className={ICON_BUTTON} title={f(M.addRemote)} aria-label={f(M.addRemote)} onClick={openAddRemote}>
              <Plus aria-hidden className="h-3.5 w-3.5" />
            </button>
          </span>
        }
      >
        {groups.length === 0 ? (
          <EmptyNote title={f(M.noRemotes)} hint={f(M.noRemotesHint)}>
            <button
              type="button"
              className="w-fit rounded-md border border-border px-2 py-0.5 text-xs text-text hover:bg-surface-hover"
              onClick={openAddRemote}
            >
              {f(M.addRemoteCta)}
            </button>
          </EmptyNote>
        ) : null}
        {[
          { label: remoteLayout.secondaryLabel ? remoteLayout.primaryLabel : undefined, list: remoteLayout.primary },
          { label: remoteLayout.secondaryLabel, list: remoteLayout.secondary },
        ].map(({ label, list }, part) => (
          <div key={part} className="flex flex-col gap-0.5">
            {list.length ? groupLabel(label) : null}
            {list.map((group) => (
              <SidebarRemoteGroup
                key={group.name}
                repoId={repoId}
                group={group}
                filter={shownFilter}
                enabled={branchesShown && open('remote')}
                focusMode={focusMode}
                focusedRefs={partition.focusedRefs}
                bindings={bindings}
                rowHeight={BRANCH_ROW_HEIGHT}
                loadingLabel={loadingMore}
                f={f}
                branchRow={branchRow}
              />
            ))}
          </div>
        ))}
      </SidebarSection>

      <SidebarSection id="tags" title={f(M.tags)} open={open('tags')} onToggle={() => toggle('tags')}>
        {tags.length ? (
          <p className="px-2 text-[11px] text-text-muted">{f(M.tagCount, { count: tags.length })}</p>
        ) : (
          <EmptyNote title={f(M.noTags)} hint={f(M.noTagsHint)} />
        )}
        <ReferenceRows items={tags} rowHeight={TAG_ROW_HEIGHT} render={(tag) => tagRow(tag)} />
      </SidebarSection>

      <SidebarStashes
        repoId={repoId}
        open={open('stashes')}
        onToggle={() => toggle('stashes')}
        canStash={canStash}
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
      <ActionDialog
        isOpen={stashDialogOpen}
        title={f(M.stashDialogTitle)}
        confirmLabel={f(M.stashDialogTitle)}
        description={f(M.stashDialogDescription)}
        badge={f(M.stashDialogBadge)}
        input={{ label: f(M.stashDialogInput), placeholder: f(M.stashDialogPlaceholder), required: false }}
        riskLevel="low"
        details={[
          { label: f(M.stashDialogRef), value: head ? head.replace(/^refs\/heads\//, '') : 'HEAD' },
          { label: f(M.stashDialogEntries), value: String(changeCount) },
          { label: f(M.stashDialogUntracked), value: f(includeUntracked ? M.yes : M.no) },
        ]}
        infoBoxes={[
          {
            title: f(M.afterThisAction),
            tone: 'info',
            items: [f(M.stashAfter1), f(includeUntracked ? M.stashAfterUntracked : M.stashAfterTracked), f(M.stashAfter3)],
          },
        ]}
        extraContent={
          <label className="flex items-start gap-2 text-sm">
            <input type="checkbox" checked={includeUntracked} onChange={(event) => setIncludeUntracked(event.target.checked)} />
            <span>
              {f(M.stashIncludeUntracked)}
              <span className="block text-xs text-text-muted">{f(M.stashIncludeHint)}</span>
            </span>
          </label>
        }
        note={f(M.stashNote)}
        onClose={() => setStashDialogOpen(false)}
        onConfirm={async (value) => {
          if (!repoId) throw new Error(f(M.stashNeedsRepo));
          await useStashes.getState().create(repoId, value || undefined, includeUntracked);
          toast().success(f(M.stashCreated));
        }}
      />
    </div>
  );
}
