// The references sidebar's texts, and how its sections report a failed action.
import type { MessageDescriptor } from 'react-intl';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';

export const M = {
  guideTitle: { id: 'gitSidebar.guide.title', defaultMessage: 'Workspace guide' },
  guideLead: {
    id: 'gitSidebar.guide.lead',
    defaultMessage: 'Click refs to orient yourself first, then use contextual actions when you need to change the repo.',
  },
  guideHide: { id: 'gitSidebar.guide.hide', defaultMessage: 'Hide workspace guide' },
  guideRefs: {
    id: 'gitSidebar.guide.refs',
    defaultMessage: 'Click branches and tags to reveal them in history and the commit inspector. Right-click them for Git actions.',
  },
  guideRemotes: {
    id: 'gitSidebar.guide.remotes',
    defaultMessage: 'Use the `Actions` button on remotes and the `+` button in `Remotes` to manage servers and fetch refs.',
  },
  guideSummary: {
    id: 'gitSidebar.guide.summary',
    defaultMessage:
      'The workspace refs summary keeps `Tags`, `Stashes`, `Worktrees` and `Submodules` visible, while repo tabs show local and remote activity dots.',
  },
  guideShow: { id: 'gitSidebar.guide.show', defaultMessage: 'Show workspace guide' },
  summaryTitle: { id: 'gitSidebar.summary.title', defaultMessage: 'Workspace refs' },
  summaryTags: { id: 'gitSidebar.summary.tags', defaultMessage: 'Tags' },
  summaryStashes: { id: 'gitSidebar.summary.stashes', defaultMessage: 'Stashes' },
  summaryWorktrees: { id: 'gitSidebar.summary.worktrees', defaultMessage: 'Worktrees' },
  summarySubmodules: { id: 'gitSidebar.summary.submodules', defaultMessage: 'Submodules' },
  dirtyWorktrees: {
    id: 'gitSidebar.summary.dirtyWorktrees',
    defaultMessage: '{count, plural, one {1 dirty worktree needs attention} other {{count} dirty worktrees need attention}}',
  },
  openWorktrees: { id: 'gitSidebar.summary.openWorktrees', defaultMessage: 'Open the worktrees section' },
  dirtySubmodules: {
    id: 'gitSidebar.summary.dirtySubmodules',
    defaultMessage: '{count, plural, one {1 dirty submodule needs attention} other {{count} dirty submodules need attention}}',
  },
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
  branchActive: {
    id: 'gitSidebar.branch.activeTitle',
    defaultMessage: 'Current {branchKind} {name}. Click to reveal it in history. Right-click for {branchKind} actions.',
  },
  branchIdle: { id: 'gitSidebar.branch.title', defaultMessage: 'Click to reveal {branchKind} {name} in history. Right-click for {branchKind} actions.' },
  otherWorktree: { id: 'gitSidebar.branch.otherWorktree', defaultMessage: 'Checked out in another worktree: {path}' },
  manageRemotes: { id: 'gitSidebar.remote.manage', defaultMessage: 'Manage remotes and accounts' },
  addRemote: { id: 'gitSidebar.remote.add', defaultMessage: 'Add Remote' },
  noRemotes: { id: 'gitSidebar.remote.empty', defaultMessage: 'No remotes configured' },
  noRemotesHint: {
    id: 'gitSidebar.remote.emptyHint',
    defaultMessage: 'Add a remote URL before fetch, pull, push, or upstream setup can target another repository.',
  },
  addRemoteCta: { id: 'gitSidebar.remote.addCta', defaultMessage: 'Add remote' },
  remoteGroupTitle: { id: 'gitSidebar.remote.groupTitle', defaultMessage: 'Right-click for actions on remote {remoteName}.' },
  remoteCount: {
    id: 'gitSidebar.remote.count',
    defaultMessage: '{count, plural, one {{remoteName} exposes 1 remote branch.} other {{remoteName} exposes {count} remote branches.}}',
  },
  remoteActions: { id: 'gitSidebar.remote.actions', defaultMessage: 'Open actions for {remoteName}' },
  remoteNoBranches: { id: 'gitSidebar.remote.noBranches', defaultMessage: 'No remote branches yet' },
  remoteNoBranchesHint: { id: 'gitSidebar.remote.noBranchesHint', defaultMessage: 'Fetch this remote after adding it so Ostrel can list tracking targets.' },
  tagCount: { id: 'gitSidebar.tags.count', defaultMessage: '{count, plural, one {1 tag} other {{count} tags}}' },
  noTags: { id: 'gitSidebar.tags.empty', defaultMessage: 'No tags yet' },
  noTagsHint: { id: 'gitSidebar.tags.emptyHint', defaultMessage: 'Tags appear here after they exist locally or after you fetch them from a remote.' },
  tagTargetType: { id: 'gitSidebar.tags.targetType', defaultMessage: 'Points to a {targetType} object, so checkout/merge/rebase are not available.' },
  tagSnapshot: {
    id: 'gitSidebar.tags.snapshot',
    defaultMessage: 'Tag {name} points to a {targetType} object, so it is a snapshot marker rather than a history commit.',
  },
  refMissing: { id: 'gitSidebar.ref.missing', defaultMessage: 'This ref is missing its full Git name. Refresh repository refs and try again.' },
  revealFailed: { id: 'gitSidebar.ref.revealFailed', defaultMessage: 'Could not reveal {ref} in history right now.' },
  createStash: { id: 'gitSidebar.stashes.create', defaultMessage: 'Create stash' },
  stashChanges: {
    id: 'gitSidebar.stashes.stashChanges',
    defaultMessage: '{count, plural, one {Stash 1 current change} other {Stash {count} current changes}}',
  },
  noChanges: { id: 'gitSidebar.stashes.noChanges', defaultMessage: 'No local changes to stash' },
  stashCount: { id: 'gitSidebar.stashes.count', defaultMessage: '{count, plural, one {1 stash} other {{count} stashes}}' },
  stashCta: { id: 'gitSidebar.stashes.cta', defaultMessage: 'Stash current changes' },
  stashCtaTitle: {
    id: 'gitSidebar.stashes.ctaTitle',
    defaultMessage: '{count, plural, one {Create a stash from 1 current change} other {Create a stash from {count} current changes}}',
  },
  stashHint: { id: 'gitSidebar.stashes.hint', defaultMessage: 'Save tracked work temporarily, then inspect, apply, pop or branch from the stash here.' },
  noStashes: { id: 'gitSidebar.stashes.empty', defaultMessage: 'No stashes saved' },
  noStashesHint: {
    id: 'gitSidebar.stashes.emptyHint',
    defaultMessage: 'Stashes appear after you shelve local work with Git. Ostrel will list them here for inspect, apply, or pop actions.',
  },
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
  dirtySubmoduleHint: {
    id: 'gitSidebar.submodule.dirtyHint',
    defaultMessage: 'Dirty submodules should be committed or stashed inside the submodule before committing the parent pointer.',
  },
  noSubmodules: { id: 'gitSidebar.submodule.empty', defaultMessage: 'No submodules configured' },
  noSubmodulesHint: {
    id: 'gitSidebar.submodule.emptyHint',
    defaultMessage: 'Submodules appear when this repository has entries in .gitmodules. Nothing needs attention here unless you expected nested repos.',
  },
  submoduleTitle: {
    id: 'gitSidebar.submodule.title',
    defaultMessage: 'Click to open submodule {name} as a repository tab. Right-click for submodule actions.',
  },
  submoduleNoBridge: {
    id: 'gitSidebar.submodule.noBridge',
    defaultMessage: 'Run the desktop shell to open submodules inside Ostrel. Right-click for submodule actions.',
  },
  submoduleDirtyTitle: {
    id: 'gitSidebar.submodule.dirtyTitle',
    defaultMessage: ' Dirty submodule: commit or stash inside it first, then return and commit the parent pointer.',
  },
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
  worktreeNoBridge: {
    id: 'gitSidebar.worktree.noBridge',
    defaultMessage: 'Run the desktop shell to open worktrees inside Ostrel. Right-click for worktree actions.',
  },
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
  stashAfterUntracked: {
    id: 'gitSidebar.stashes.dialog.afterUntracked',
    defaultMessage: 'Untracked files are included in the stash and removed from the working tree.',
  },
  stashAfterTracked: { id: 'gitSidebar.stashes.dialog.afterTracked', defaultMessage: 'Untracked files stay on disk unless you enable the checkbox below.' },
  stashAfter3: {
    id: 'gitSidebar.stashes.dialog.after3',
    defaultMessage: 'The new stash appears in this sidebar section for inspect, apply, pop, drop, or branch-from-stash actions.',
  },
  stashIncludeUntracked: { id: 'gitSidebar.stashes.dialog.includeUntracked', defaultMessage: 'Include untracked files' },
  stashIncludeHint: {
    id: 'gitSidebar.stashes.dialog.includeHint',
    defaultMessage: 'Use this before checkout, pull or rebase if new files also need to be protected.',
  },
  stashNote: {
    id: 'gitSidebar.stashes.dialog.note',
    defaultMessage: 'Use stash when you need a clean worktree before checkout, pull, rebase, merge or conflict recovery.',
  },
  stashNeedsRepo: { id: 'gitSidebar.stashes.needsRepo', defaultMessage: 'Open a repository before creating a stash.' },
  stashCreated: { id: 'gitSidebar.stashes.created', defaultMessage: 'Stash created successfully.' },
} satisfies Record<string, MessageDescriptor>;

export type Format = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;

export const toast = () => useToastStore.getState();

export function failureNotice(error: unknown, label: string, text: (message: string) => string) {
  const guarded = guardBridgeFailure(error, label);
  if (guarded || isActionHandled(error)) return;
  toast().error(text(errorText(error)));
}
