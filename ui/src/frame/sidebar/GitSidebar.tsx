// The references sidebar of the code mode: a guide, the workspace refs summary, and the sections
// of local branches, remotes, tags, stashes, submodules, worktrees and files. A click reveals or
// opens the object; a right-click opens that object's menu with what the row shows.
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { MoreHorizontal, Plus, Lock, X } from 'lucide-react';
import { callCommand } from '../../bridge/bridge';
import { branchRelationBadge, branchRelationSummary, branchRelationTitle, branchSectionLayout, partitionBranchesByFocus } from '../../refs';
import { useBranchContextMenu, useTagContextMenu } from '../../shared/menus/contextMenuStores';
import { useRemoteContextMenu, useStashContextMenu, useStashInspector, useSubmoduleContextMenu, useWorktreeContextMenu } from '../../session/refs/objectMenuStores';
import { displayRemoteUrl } from '../../remote';
import { openAddRemote, openRemotesAndAccounts } from '../../remote';
import { findRemoteBinding, remoteBindingLabel, useRemoteAccounts } from '../../security';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import { joinRepoPath, normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStatus } from '../../session/status/statusStore';
import { openSubmoduleWithParentLink } from '../../repo';
import { useSubmodules } from '../../repo';
import { REFRESH_SUBMODULES_EVENT } from '../../repo';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { openWorktreeTab } from '../../session/tabs/openWorktreeTab';
import type { BranchDetail, TagRecord } from '../../session/refs/referenceRecords';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { revealRefInHistory } from '../../refs';
import {
  branchesInOtherWorktrees,
  createSectionAutoOpen,
  groupRemoteBranches,
  isSectionOpen,
  nameWithinRemote,
  nonCommitTargetType,
  relationPill,
  sortSubmodules,
  sortWorktrees,
  tagMenuTarget,
  tagRowTitle,
  worktreeRowLabel,
  type AutoOpenKind,
  type SidebarSection as SectionId,
  type WorktreeItem,
} from '../../session/refs/sidebarModel';
import { EmptyNote, ICON_BUTTON, Pill, ReferenceRows, SidebarRow, SidebarSection } from './sidebarParts';

const BRANCH_ROW_HEIGHT = 46;
const TAG_ROW_HEIGHT = 30;
const NO_DETAILS: BranchDetail[] = [];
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

const M = {
  guideTitle: { id: 'gitSidebar.guide.title', defaultMessage: 'Workspace guide' },
  guideLead: { id: 'gitSidebar.guide.lead', defaultMessage: 'Click refs to orient yourself first, then use contextual actions when you need to change the repo.' },
  guideHide: { id: 'gitSidebar.guide.hide', defaultMessage: 'Hide workspace guide' },
  guideRefs: { id: 'gitSidebar.guide.refs', defaultMessage: 'Click branches and tags to reveal them in history and the commit inspector. Right-click them for Git actions.' },
  guideRemotes: { id: 'gitSidebar.guide.remotes', defaultMessage: 'Use the `Actions` button on remotes and the `+` button in `Remotes` to manage servers and fetch refs.' },
  guideSummary: { id: 'gitSidebar.guide.summary', defaultMessage: 'The workspace refs summary keeps `Tags`, `Stashes`, `Worktrees` and `Submodules` visible, while repo tabs show local and remote activity dots.' },
  guideShow: { id: 'gitSidebar.guide.show', defaultMessage: 'Show workspace guide' },
  summaryTitle: { id: 'gitSidebar.summary.title', defaultMessage: 'Workspace refs' },
  summaryTags: { id: 'gitSidebar.summary.tags', defaultMessage: 'Tags' },
  summaryStashes: { id: 'gitSidebar.summary.stashes', defaultMessage: 'Stashes' },
  summaryWorktrees: { id: 'gitSidebar.summary.worktrees', defaultMessage: 'Worktrees' },
  summarySubmodules: { id: 'gitSidebar.summary.submodules', defaultMessage: 'Submodules' },
  dirtyWorktrees: { id: 'gitSidebar.summary.dirtyWorktrees', defaultMessage: '{count, plural, one {1 dirty worktree needs attention} other {{count} dirty worktrees need attention}}' },
  openWorktrees: { id: 'gitSidebar.summary.openWorktrees', defaultMessage: 'Open the worktrees section' },
  dirtySubmodules: { id: 'gitSidebar.summary.dirtySubmodules', defaultMessage: '{count, plural, one {1 dirty submodule needs attention} other {{count} dirty submodules need attention}}' },
  openSubmodules: { id: 'gitSidebar.summary.openSubmodules', defaultMessage: 'Open the submodules section' },
  local: { id: 'sidebar.local', defaultMessage: 'Local' },
  remote: { id: 'sidebar.remote', defaultMessage: 'Remotes' },
  tags: { id: 'sidebar.tags', defaultMessage: 'Tags' },
  stashes: { id: 'sidebar.stashes', defaultMessage: 'Stashes' },
  submodules: { id: 'sidebar.submodules', defaultMessage: 'Submodules' },
  worktrees: { id: 'sidebar.worktrees', defaultMessage: 'Worktrees' },
  files: { id: 'sidebar.files', defaultMessage: 'Files' },
  noBranches: { id: 'gitSidebar.local.empty', defaultMessage: 'No branches' },
  loadingBranches: { id: 'gitSidebar.local.loading', defaultMessage: 'Loading branches...' },
  focus: { id: 'gitSidebar.branchSection.focus', defaultMessage: 'Focus' },
  localLabel: { id: 'gitSidebar.branchSection.local', defaultMessage: 'Local' },
  otherBranches: { id: 'gitSidebar.branchSection.otherBranches', defaultMessage: 'Other branches' },
  remoteLabel: { id: 'gitSidebar.branchSection.remote', defaultMessage: 'Remote' },
  otherRemotes: { id: 'gitSidebar.branchSection.otherRemotes', defaultMessage: 'Other remotes' },
  kindBranch: { id: 'gitSidebar.branch.kindLocal', defaultMessage: 'branch' },
  kindRemote: { id: 'gitSidebar.branch.kindRemote', defaultMessage: 'remote branch' },
  branchActive: { id: 'gitSidebar.branch.activeTitle', defaultMessage: 'Current {branchKind} {name}. Click to reveal it in history. Right-click for {branchKind} actions.' },
  branchIdle: { id: 'gitSidebar.branch.title', defaultMessage: 'Click to reveal {branchKind} {name} in history. Right-click for {branchKind} actions.' },
  otherWorktree: { id: 'gitSidebar.branch.otherWorktree', defaultMessage: 'Checked out in another worktree: {path}' },
  manageRemotes: { id: 'gitSidebar.remote.manage', defaultMessage: 'Manage remotes and accounts' },
  addRemote: { id: 'gitSidebar.remote.add', defaultMessage: 'Add Remote' },
  noRemotes: { id: 'gitSidebar.remote.empty', defaultMessage: 'No remotes configured' },
  noRemotesHint: { id: 'gitSidebar.remote.emptyHint', defaultMessage: 'Add a remote URL before fetch, pull, push, or upstream setup can target another repository.' },
  addRemoteCta: { id: 'gitSidebar.remote.addCta', defaultMessage: 'Add remote' },
  remoteGroupTitle: { id: 'gitSidebar.remote.groupTitle', defaultMessage: 'Right-click for actions on remote {remoteName}.' },
  remoteCount: { id: 'gitSidebar.remote.count', defaultMessage: '{count, plural, one {{remoteName} exposes 1 remote branch.} other {{remoteName} exposes {count} remote branches.}}' },
  remoteActions: { id: 'gitSidebar.remote.actions', defaultMessage: 'Open actions for {remoteName}' },
  remoteNoBranches: { id: 'gitSidebar.remote.noBranches', defaultMessage: 'No remote branches yet' },
  remoteNoBranchesHint: { id: 'gitSidebar.remote.noBranchesHint', defaultMessage: 'Fetch this remote after adding it so Ostrel can list tracking targets.' },
  tagCount: { id: 'gitSidebar.tags.count', defaultMessage: '{count, plural, one {1 tag} other {{count} tags}}' },
  noTags: { id: 'gitSidebar.tags.empty', defaultMessage: 'No tags yet' },
  noTagsHint: { id: 'gitSidebar.tags.emptyHint', defaultMessage: 'Tags appear here after they exist locally or after you fetch them from a remote.' },
  tagTargetType: { id: 'gitSidebar.tags.targetType', defaultMessage: 'Points to a {targetType} object, so checkout/merge/rebase are not available.' },
  tagSnapshot: { id: 'gitSidebar.tags.snapshot', defaultMessage: 'Tag {name} points to a {targetType} object, so it is a snapshot marker rather than a history commit.' },
  refMissing: { id: 'gitSidebar.ref.missing', defaultMessage: 'This ref is missing its full Git name. Refresh repository refs and try again.' },
  revealFailed: { id: 'gitSidebar.ref.revealFailed', defaultMessage: 'Could not reveal {ref} in history right now.' },
  createStash: { id: 'gitSidebar.stashes.create', defaultMessage: 'Create stash' },
  stashChanges: { id: 'gitSidebar.stashes.stashChanges', defaultMessage: '{count, plural, one {Stash 1 current change} other {Stash {count} current changes}}' },
  noChanges: { id: 'gitSidebar.stashes.noChanges', defaultMessage: 'No local changes to stash' },
  stashCount: { id: 'gitSidebar.stashes.count', defaultMessage: '{count, plural, one {1 stash} other {{count} stashes}}' },
  stashCta: { id: 'gitSidebar.stashes.cta', defaultMessage: 'Stash current changes' },
  stashCtaTitle: { id: 'gitSidebar.stashes.ctaTitle', defaultMessage: '{count, plural, one {Create a stash from 1 current change} other {Create a stash from {count} current changes}}' },
  stashHint: { id: 'gitSidebar.stashes.hint', defaultMessage: 'Save tracked work temporarily, then inspect, apply, pop or branch from the stash here.' },
  noStashes: { id: 'gitSidebar.stashes.empty', defaultMessage: 'No stashes saved' },
  noStashesHint: { id: 'gitSidebar.stashes.emptyHint', defaultMessage: 'Stashes appear after you shelve local work with Git. Ostrel will list them here for inspect, apply, or pop actions.' },
  stashRowTitle: { id: 'gitSidebar.stashes.rowTitle', defaultMessage: 'Right-click for stash actions on {message}.' },
  stashInspect: { id: 'gitSidebar.stashes.inspect', defaultMessage: 'Inspect {message}' },
  stashApply: { id: 'gitSidebar.stashes.apply', defaultMessage: 'Apply' },
  stashApplyTitle: { id: 'gitSidebar.stashes.applyTitle', defaultMessage: 'Apply {message}' },
  stashPop: { id: 'gitSidebar.stashes.pop', defaultMessage: 'Pop' },
  stashPopTitle: { id: 'gitSidebar.stashes.popTitle', defaultMessage: 'Pop {message}' },
  stashApplied: { id: 'gitSidebar.stashes.applied', defaultMessage: 'Stash applied successfully.' },
  stashPopped: { id: 'gitSidebar.stashes.popped', defaultMessage: 'Stash popped successfully.' },
  addSubmodule: { id: 'gitSidebar.submodule.add', defaultMessage: 'Add' },
  addSubmoduleName: { id: 'gitSidebar.submodule.addName', defaultMessage: 'Add submodule' },
  addSubmoduleTitle: { id: 'gitSidebar.submodule.addTitle', defaultMessage: 'Add a submodule to this repository' },
  submoduleNeedsRepo: { id: 'gitSidebar.submodule.needsRepo', defaultMessage: 'Open a repository before adding submodules.' },
  submoduleNeedsRepoOpen: { id: 'gitSidebar.submodule.needsRepoOpen', defaultMessage: 'Open a repository before opening submodules.' },
  submoduleCount: { id: 'gitSidebar.submodule.count', defaultMessage: '{count, plural, one {1 submodule} other {{count} submodules}}' },
  dirtyCount: { id: 'gitSidebar.dirtyCount', defaultMessage: '{count} dirty' },
  dirtySubmoduleHint: { id: 'gitSidebar.submodule.dirtyHint', defaultMessage: 'Dirty submodules should be committed or stashed inside the submodule before committing the parent pointer.' },
  noSubmodules: { id: 'gitSidebar.submodule.empty', defaultMessage: 'No submodules configured' },
  noSubmodulesHint: { id: 'gitSidebar.submodule.emptyHint', defaultMessage: 'Submodules appear when this repository has entries in .gitmodules. Nothing needs attention here unless you expected nested repos.' },
  submoduleTitle: { id: 'gitSidebar.submodule.title', defaultMessage: 'Click to open submodule {name} as a repository tab. Right-click for submodule actions.' },
  submoduleNoBridge: { id: 'gitSidebar.submodule.noBridge', defaultMessage: 'Run the desktop shell to open submodules inside Ostrel. Right-click for submodule actions.' },
  submoduleDirtyTitle: { id: 'gitSidebar.submodule.dirtyTitle', defaultMessage: ' Dirty submodule: commit or stash inside it first, then return and commit the parent pointer.' },
  submodulePathTitle: { id: 'gitSidebar.submodule.pathTitle', defaultMessage: ' Path: {path}. Commit: {commit}.' },
  submoduleOf: { id: 'gitSidebar.submodule.of', defaultMessage: 'Submodule of {repo}' },
  currentRepository: { id: 'gitSidebar.submodule.currentRepository', defaultMessage: 'current repository' },
  submoduleOpenAction: { id: 'gitSidebar.submodule.openAction', defaultMessage: 'Open submodule' },
  submoduleOpenFailed: { id: 'gitSidebar.submodule.openFailed', defaultMessage: 'Failed to open submodule: {error}' },
  worktreeOps: { id: 'gitSidebar.worktree.ops', defaultMessage: 'Create and manage worktrees in Operations' },
  worktreeCount: { id: 'gitSidebar.worktree.count', defaultMessage: '{count, plural, one {1 worktree} other {{count} worktrees}}' },
  noWorktrees: { id: 'gitSidebar.worktree.empty', defaultMessage: 'No linked worktrees' },
  noWorktreesHint: { id: 'gitSidebar.worktree.emptyHint', defaultMessage: 'Create one when you need another checkout of this repo for a branch or review.' },
  createInOps: { id: 'gitSidebar.worktree.createInOps', defaultMessage: 'Create in Ops' },
  worktreeCurrent: { id: 'gitSidebar.worktree.currentTitle', defaultMessage: 'This worktree is already active in Ostrel. Right-click for worktree actions.' },
  worktreeDirty: { id: 'gitSidebar.worktree.dirtyTitle', defaultMessage: 'Click to open dirty worktree {path} in Ostrel. Right-click for worktree actions.' },
  worktreeOpen: { id: 'gitSidebar.worktree.title', defaultMessage: 'Click to open worktree {path} in Ostrel. Right-click for worktree actions.' },
  worktreeNoBridge: { id: 'gitSidebar.worktree.noBridge', defaultMessage: 'Run the desktop shell to open worktrees inside Ostrel. Right-click for worktree actions.' },
  worktreeBranch: { id: 'gitSidebar.worktree.branch', defaultMessage: 'Branch checked out in this worktree: {head}' },
  worktreeLocked: { id: 'gitSidebar.worktree.locked', defaultMessage: 'Locked worktree' },
  worktreeOpenAction: { id: 'gitSidebar.worktree.openAction', defaultMessage: 'Open worktree' },
  worktreeOpenFailed: { id: 'gitSidebar.worktree.openFailed', defaultMessage: 'Failed to open worktree: {error}' },
  stashDialogTitle: { id: 'gitSidebar.stashes.dialog.title', defaultMessage: 'Create stash' },
  stashDialogDescription: { id: 'gitSidebar.stashes.dialog.description', defaultMessage: 'Save the current worktree and index changes into a stash entry.' },
  stashDialogBadge: { id: 'gitSidebar.stashes.dialog.badge', defaultMessage: 'Repository Recovery' },
  stashDialogInput: { id: 'gitSidebar.stashes.dialog.input', defaultMessage: 'Stash message' },
  stashDialogPlaceholder: { id: 'gitSidebar.stashes.dialog.placeholder', defaultMessage: 'Optional message' },
  stashDialogRef: { id: 'gitSidebar.stashes.dialog.currentRef', defaultMessage: 'Current ref' },
  stashDialogEntries: { id: 'gitSidebar.stashes.dialog.entries', defaultMessage: 'Modified entries' },
  stashDialogUntracked: { id: 'gitSidebar.stashes.dialog.untracked', defaultMessage: 'Includes untracked' },
  yes: { id: 'gitSidebar.yes', defaultMessage: 'Yes' },
  no: { id: 'gitSidebar.no', defaultMessage: 'No' },
  afterThisAction: { id: 'gitSidebar.afterThisAction', defaultMessage: 'After this action' },
  stashAfter1: { id: 'gitSidebar.stashes.dialog.after1', defaultMessage: 'Ostrel creates a normal Git stash and refreshes the working tree.' },
  stashAfterUntracked: { id: 'gitSidebar.stashes.dialog.afterUntracked', defaultMessage: 'Untracked files are included in the stash and removed from the working tree.' },
  stashAfterTracked: { id: 'gitSidebar.stashes.dialog.afterTracked', defaultMessage: 'Untracked files stay on disk unless you enable the checkbox below.' },
  stashAfter3: { id: 'gitSidebar.stashes.dialog.after3', defaultMessage: 'The new stash appears in this sidebar section for inspect, apply, pop, drop, or branch-from-stash actions.' },
  stashIncludeUntracked: { id: 'gitSidebar.stashes.dialog.includeUntracked', defaultMessage: 'Include untracked files' },
  stashIncludeHint: { id: 'gitSidebar.stashes.dialog.includeHint', defaultMessage: 'Use this before checkout, pull or rebase if new files also need to be protected.' },
  stashNote: { id: 'gitSidebar.stashes.dialog.note', defaultMessage: 'Use stash when you need a clean worktree before checkout, pull, rebase, merge or conflict recovery.' },
  stashNeedsRepo: { id: 'gitSidebar.stashes.needsRepo', defaultMessage: 'Open a repository before creating a stash.' },
  stashCreated: { id: 'gitSidebar.stashes.created', defaultMessage: 'Stash created successfully.' },
} satisfies Record<string, MessageDescriptor>;

type Format = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;

const toast = () => useToastStore.getState();

function failureNotice(error: unknown, label: string, text: (message: string) => string) {
  const guarded = guardBridgeFailure(error, label);
  if (guarded || isActionHandled(error)) return;
  toast().error(text(errorText(error)));
}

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
  // Another repository's branches, or none yet, are never shown as this one's.
  const branchesRepo = useBranches((state) => state.repoId);
  const branchesLoading = useBranches((state) => state.loading);
  const branchesShown = !!repoId && branchesRepo === repoId;
  const storedLocal = useBranches((state) => state.localDetails);
  const storedRemote = useBranches((state) => state.remoteDetails);
  const localDetails = branchesShown ? storedLocal : NO_DETAILS;
  const remoteDetails = branchesShown ? storedRemote : NO_DETAILS;
  const opening = useRepoTabs((state) => state.tabs.some((tab) => tab.id === state.activeTabId && !!tab.path));
  const branchesPending = repoId ? !branchesShown || (branchesLoading && localDetails.length === 0) : opening;
  const tags = useTags((state) => state.tags);
  const stashes = useStashes((state) => state.stashes);
  const changeCount = useStatus((state) => state.changeCount);
  const worktrees = useWorktrees((state) => state.items) as WorktreeItem[];
  const submodules = useSubmodules((state) => state.items);
  const submoduleAdding = useSubmodules((state) => state.actionInFlight === 'add');
  const bindingsRepo = useRemoteAccounts((state) => state.repoId);
  const allBindings = useRemoteAccounts((state) => state.bindings);
  const bindings = bindingsRepo === repoId ? allBindings : [];
  const sections = useLayoutStore((state) => state.gitSidebarSections) as unknown as Partial<Record<string, boolean>>;
  const showHelp = useLayoutStore((state) => state.gitSidebarShowHelp);
  const presentation = useLayoutStore((state) => state.workspacePresentationMode);
  const focusMode = useLayoutStore((state) => state.branchFocusMode);
  const layout = useLayoutStore((state) => state.actions);
  const [stashDialogOpen, setStashDialogOpen] = useState(false);
  const [includeUntracked, setIncludeUntracked] = useState(false);
  const [addSubmoduleOpen, setAddSubmoduleOpen] = useState(false);
  const autoOpen = useRef(createSectionAutoOpen());

  const open = (id: SectionId) => isSectionOpen(sections, id);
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
  const partition = useMemo(() => partitionBranchesByFocus(localDetails, remoteDetails), [localDetails, remoteDetails]);
  const localLayout = branchSectionLayout(localDetails, partition.focusedLocal, partition.otherLocal, focusMode, {
    default: f(M.localLabel),
    focus: f(M.focus),
    secondary: f(M.otherBranches),
  });
  const groups = useMemo(() => groupRemoteBranches(remotes, remoteDetails, partition.focusedRefs, focusMode), [remotes, remoteDetails, partition, focusMode]);
  const remoteLayout = branchSectionLayout(groups, groups.filter((group) => group.hasFocused), groups.filter((group) => !group.hasFocused), focusMode, {
    default: f(M.remoteLabel),
    focus: f(M.focus),
    secondary: f(M.otherRemotes),
  });
  const dirtyWorktrees = worktrees.filter((item) => item.is_dirty).length;
  const dirtySubmodules = submodules.filter((item) => item.is_dirty).length;
  const mainWorktree = worktrees.find((item) => item.is_main)?.path;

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
      fetchPage: (args) => callCommand('rpc_history_fetch_page', { ...args }),
      loadMore: async () => {
        const before = useHistory.getState().entries.length;
        await useHistory.getState().loadMore();
        return useHistory.getState().entries.length > before;
      },
    });
    if (outcome.kind === 'missing') toast().show(f(M.refMissing), 'error', 5000);
    else if (outcome.kind === 'failed') toast().show(f(M.revealFailed, { ref: (ref ?? '').replace(/^refs\/(heads|remotes|tags)\//, '') }), 'info', 4000);
  }

  const openMenuAtPointer = (event: MouseEvent, run: (x: number, y: number) => void) => run(event.clientX, event.clientY);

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
          openMenuAtPointer(event, (x, y) => useBranchContextMenu.getState().open(x, y, { fullRef: detail.fullRef, shortName: detail.shortName, isRemote: detail.isRemote, isActive: detail.isActive }))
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

  const groupLabel = (label: string | undefined) => (label ? <p className="px-2 pt-1 text-[10px] font-semibold tracking-wide text-text-muted uppercase">{label}</p> : null);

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

  async function stashQuick(kind: 'apply' | 'pop', index: number, id: string | undefined) {
    if (!repoId) return;
    try {
      await useStashes.getState()[kind](repoId, index, id);
      toast().success(f(kind === 'apply' ? M.stashApplied : M.stashPopped));
    } catch (error) {
      if (!isActionHandled(error)) toast().error(errorText(error));
    }
  }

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

  const openStashDialog = () => {
    setIncludeUntracked(false);
    setOpen('stashes', true);
    setStashDialogOpen(true);
  };
  const canStash = !!repoId && changeCount > 0;
  const stashButtonTitle = changeCount > 0 ? f(M.stashChanges, { count: changeCount }) : f(M.noChanges);
  const summaryPills = [
    { id: 'tags' as const, label: f(M.summaryTags), count: tags.length },
    { id: 'stashes' as const, label: f(M.summaryStashes), count: stashes.length },
    { id: 'worktrees' as const, label: f(M.summaryWorktrees), count: worktrees.length, dirty: dirtyWorktrees, title: dirtyWorktrees ? f(M.dirtyWorktrees, { count: dirtyWorktrees }) : f(M.openWorktrees) },
    { id: 'submodules' as const, label: f(M.summarySubmodules), count: submodules.length, dirty: dirtySubmodules, title: dirtySubmodules ? f(M.dirtySubmodules, { count: dirtySubmodules }) : f(M.openSubmodules) },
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
            <button type="button" className={ICON_BUTTON} title={f(M.guideHide)} aria-label={f(M.guideHide)} onClick={() => layout.setGitSidebarShowHelp(false)}>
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
        <button type="button" className="m-2 w-fit rounded-full border border-border px-2 py-0.5 text-xs text-text-muted hover:text-text" onClick={() => layout.setGitSidebarShowHelp(true)}>
          {f(M.guideShow)}
        </button>
      ) : null}

      {summaryPills.length ? (
        <div data-testid="workspace-refs" className="flex flex-col gap-1 px-2 pb-2">
          <p className="text-[10px] font-semibold tracking-wide text-text-muted uppercase">{f(M.summaryTitle)}</p>
          <div className="flex flex-wrap gap-1">
            {summaryPills.map((pill) => (
              <button key={pill.id} type="button" title={pill.title} onClick={() => setOpen(pill.id, true)} className="inline-flex items-center gap-1 rounded-full border border-border px-2 py-0.5 text-xs hover:bg-surface-hover">
                {pill.label} <span className="text-text-muted">{pill.count}</span>
                {pill.dirty ? <span aria-hidden className="h-1.5 w-1.5 rounded-full bg-[var(--color-warning)]" /> : null}
              </button>
            ))}
          </div>
        </div>
      ) : null}

      <SidebarSection id="local" title={f(M.local)} open={open('local')} onToggle={() => toggle('local')}>
        {branchesPending ? (
          <p data-testid="branches-loading" role="status" className="px-3 py-1 text-xs text-text-muted">
            {f(M.loadingBranches)}
          </p>
        ) : localDetails.length === 0 ? (
          <EmptyNote title={f(M.noBranches)} />
        ) : null}
        {localDetails.length ? (
          <>
            {localLayout.secondaryLabel || localLayout.primaryLabel !== f(M.localLabel) ? groupLabel(localLayout.primaryLabel) : null}
            <ReferenceRows items={localLayout.primary} rowHeight={BRANCH_ROW_HEIGHT} render={(detail) => branchRow(detail, detail.shortName)} />
            {groupLabel(localLayout.secondaryLabel)}
            <ReferenceRows items={localLayout.secondary} rowHeight={BRANCH_ROW_HEIGHT} render={(detail) => branchRow(detail, detail.shortName)} />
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
            <button type="button" className="w-fit rounded-md border border-border px-2 py-0.5 text-xs text-text hover:bg-surface-hover" onClick={openAddRemote}>
              {f(M.addRemoteCta)}
            </button>
          </EmptyNote>
        ) : null}
        {[{ label: remoteLayout.secondaryLabel ? remoteLayout.primaryLabel : undefined, list: remoteLayout.primary }, { label: remoteLayout.secondaryLabel, list: remoteLayout.secondary }].map(({ label, list }, part) => (
          <div key={part} className="flex flex-col gap-0.5">
            {list.length ? groupLabel(label) : null}
            {list.map((group) => {
              const binding = findRemoteBinding(bindings, group.name);
              const firstUrl = group.urls[0] ? displayRemoteUrl(group.urls[0]) : undefined;
              const openRemoteMenu = (x: number, y: number) => useRemoteContextMenu.getState().open(x, y, { name: group.name, url: group.urls[0] });
              return (
                <div key={group.name} data-remote={group.name} className="flex flex-col">
                  <div
                    className="flex items-center gap-1.5 px-2 py-1 text-sm font-medium"
                    title={`${f(M.remoteGroupTitle, { remoteName: group.name })}\n${group.urls.map(displayRemoteUrl).join('\n')}`}
                    onContextMenu={(event) => {
                      event.preventDefault();
                      const button = event.currentTarget.querySelector('[data-remote-actions]')?.getBoundingClientRect();
                      openRemoteMenu(button ? button.right : event.clientX, button ? button.bottom : event.clientY);
                    }}
                  >
                    <LtrData className="min-w-0 truncate">{group.name}</LtrData>
                    <Pill title={f(M.remoteCount, { remoteName: group.name, count: group.branches.length })}>{group.branches.length}</Pill>
                    {binding ? <Pill tone="accent" title={remoteBindingLabel(binding)}>{binding.providerId}</Pill> : null}
                    {firstUrl ? (
                      <LtrData className="min-w-0 flex-1 truncate text-[11px] font-normal text-text-muted" title={firstUrl}>
                        {firstUrl}
                      </LtrData>
                    ) : (
                      <span className="flex-1" />
                    )}
                    <button
                      type="button"
                      data-remote-actions
                      className={ICON_BUTTON}
                      title={f(M.remoteActions, { remoteName: group.name })}
                      aria-label={f(M.remoteActions, { remoteName: group.name })}
                      onClick={(event) => {
                        const box = event.currentTarget.getBoundingClientRect();
                        openRemoteMenu(box.right, box.bottom);
                      }}
                    >
                      <MoreHorizontal aria-hidden className="h-3.5 w-3.5" />
                    </button>
                  </div>
                  {group.branches.length === 0 ? <EmptyNote title={f(M.remoteNoBranches)} hint={f(M.remoteNoBranchesHint)} /> : null}
                  <ReferenceRows
                    items={group.branches}
                    rowHeight={BRANCH_ROW_HEIGHT}
                    render={(detail) => (
                      <div key={detail.fullRef} className="ps-2">
                        {branchRow(detail, nameWithinRemote(detail))}
                      </div>
                    )}
                  />
                </div>
              );
            })}
          </div>
        ))}
      </SidebarSection>

      <SidebarSection id="tags" title={f(M.tags)} open={open('tags')} onToggle={() => toggle('tags')}>
        {tags.length ? <p className="px-2 text-[11px] text-text-muted">{f(M.tagCount, { count: tags.length })}</p> : <EmptyNote title={f(M.noTags)} hint={f(M.noTagsHint)} />}
        <ReferenceRows items={tags} rowHeight={TAG_ROW_HEIGHT} render={(tag) => tagRow(tag)} />
      </SidebarSection>

      <SidebarSection
        id="stashes"
        title={f(M.stashes)}
        open={open('stashes')}
        onToggle={() => toggle('stashes')}
        actions={
          <button type="button" className={ICON_BUTTON} aria-label={f(M.createStash)} title={stashButtonTitle} disabled={!canStash} onClick={openStashDialog}>
            <Plus aria-hidden className="h-3.5 w-3.5" />
          </button>
        }
      >
        {stashes.length ? <p className="px-2 text-[11px] text-text-muted">{f(M.stashCount, { count: stashes.length })}</p> : null}
        <div className="flex flex-col gap-0.5 px-2 py-1">
          <button type="button" disabled={!canStash} title={changeCount > 0 ? f(M.stashCtaTitle, { count: changeCount }) : f(M.noChanges)} onClick={openStashDialog} className="flex w-fit items-center gap-1 rounded-md border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50">
            {f(M.stashCta)} <span className="text-text-muted">{changeCount}</span>
          </button>
          <p className="text-[11px] text-text-muted">{f(M.stashHint)}</p>
        </div>
        {stashes.length === 0 ? <EmptyNote title={f(M.noStashes)} hint={f(M.noStashesHint)} /> : null}
        {stashes.map((stash, index) => {
          const message = stash.message || `stash@{${index}}`;
          return (
            <SidebarRow
              key={`${stash.id ?? ''}-${index}`}
              data-row={`stash@{${index}}`}
              title={f(M.stashRowTitle, { message })}
              onContextMenu={(event) => openMenuAtPointer(event, (x, y) => useStashContextMenu.getState().open(x, y, index, stash.id, message))}
            >
              <button type="button" title={f(M.stashInspect, { message })} className="min-w-0 flex-1 truncate text-start" onClick={() => repoId && useStashInspector.getState().open(repoId, index, message, stash.id)}>
                <span className="text-text-muted">{`stash@{${index}}`}</span> <LtrData>{message}</LtrData>
              </button>
              <span className="hidden gap-1 group-hover/row:flex group-focus-within/row:flex">
                <button type="button" className={ICON_BUTTON} title={f(M.stashApplyTitle, { message })} onClick={() => void stashQuick('apply', index, stash.id)}>
                  {f(M.stashApply)}
                </button>
                <button type="button" className={ICON_BUTTON} title={f(M.stashPopTitle, { message })} onClick={() => void stashQuick('pop', index, stash.id)}>
                  {f(M.stashPop)}
                </button>
              </span>
            </SidebarRow>
          );
        })}
      </SidebarSection>

      <SidebarSection
        id="submodules"
        title={f(M.submodules)}
        open={open('submodules')}
        onToggle={() => toggle('submodules')}
        actions={
          <button
            type="button"
            className={ICON_BUTTON}
            aria-label={f(M.addSubmoduleName)}
            title={repoId ? f(M.addSubmoduleTitle) : f(M.submoduleNeedsRepo)}
            disabled={submoduleAdding}
            onClick={() => (repoId ? setAddSubmoduleOpen(true) : toast().error(f(M.submoduleNeedsRepo)))}
          >
            {f(M.addSubmodule)}
          </button>
        }
      >
        {submodules.length ? (
          <p className="flex gap-2 px-2 text-[11px] text-text-muted">
            {f(M.submoduleCount, { count: submodules.length })}
            {dirtySubmodules ? <span className="text-[var(--color-warning)]" title={f(M.dirtySubmoduleHint)}>{f(M.dirtyCount, { count: dirtySubmodules })}</span> : null}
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

      <SidebarSection
        id="worktrees"
        title={f(M.worktrees)}
        open={open('worktrees')}
        onToggle={() => toggle('worktrees')}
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
            <button type="button" className="w-fit rounded-md border border-border px-2 py-0.5 text-xs text-text hover:bg-surface-hover" onClick={() => layout.setActiveMode('ops')}>
              {f(M.createInOps)}
            </button>
          </EmptyNote>
        )}
        {sortWorktrees(worktrees, isCurrentPath).map((item) => {
          const current = isCurrentPath(item.path);
          const title = !bridgeReady ? f(M.worktreeNoBridge) : current ? f(M.worktreeCurrent) : item.is_dirty ? f(M.worktreeDirty, { path: item.path }) : f(M.worktreeOpen, { path: item.path });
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
        infoBoxes={[{ title: f(M.afterThisAction), tone: 'info', items: [f(M.stashAfter1), f(includeUntracked ? M.stashAfterUntracked : M.stashAfterTracked), f(M.stashAfter3)] }]}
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
