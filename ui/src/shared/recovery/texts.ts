// The texts of each recovery scenario, as data: title, description, closing label, risk, boxes,
// note and the scenario's own actions. A scenario whose texts depend on the action picks them with
// a small function. Every text may name {label} (the action's label) and {ref} (the current
// reference); they are filled in when the texts are read, so a changed catalogue shows at once.
import { useLayoutStore } from '../layout/layoutStore';
import { actionLabel, isBranchAction, isPathAction, isPullRequestAction, isTagAction, type RepoActionId } from './actions';
import type { RecoveryScenario } from './classify';
import type { InfoBox, InfoTone, RecoveryAction, RiskLevel } from './types';
import { formatMessage, type MessageDescriptor } from '../messages';

export interface ScenarioTexts {
  title: string;
  description: string;
  dismissLabel: string;
  riskLevel: RiskLevel;
  infoBoxes: InfoBox[];
  note: string;
  actions?: RecoveryAction[];
}

type Text = Readonly<MessageDescriptor>;

interface BoxTexts {
  title: Text;
  tone: InfoTone;
  items: readonly Text[];
}

interface ActionTexts {
  id: string;
  label: Text;
  tone: RecoveryAction['tone'];
  run(): Promise<unknown>;
}

interface Texts {
  title: Text;
  description: Text;
  dismissLabel: Text;
  riskLevel: RiskLevel;
  infoBoxes: readonly BoxTexts[];
  note: Text;
  actions?: readonly ActionTexts[];
}

type ScenarioEntry = Texts | ((action: RepoActionId) => Texts);

const box = (title: Text, tone: InfoTone, ...items: Text[]): BoxTexts => ({ title, tone, items });

function openSettingsTab(tab: string): Promise<void> {
  const { actions } = useLayoutStore.getState();
  actions.setActiveSettingsTab(tab);
  actions.setActiveMode('settings');
  return Promise.resolve();
}

function openSecurityMode(): Promise<void> {
  useLayoutStore.getState().actions.setActiveMode('security');
  return Promise.resolve();
}

// ---- Texts several scenarios share ----

const WHAT_TO_VERIFY: Text = { id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' };
const WHAT_HAPPENED: Text = { id: 'repoActionRecovery.box.whatHappened', defaultMessage: 'What happened' };
const TYPICAL_NEXT_STEPS: Text = { id: 'repoActionRecovery.signing.typicalNextSteps', defaultMessage: 'Typical next steps' };
const WHAT_TO_DO_NEXT: Text = { id: 'repoActionRecovery.nothingToCommit.whatDoNext', defaultMessage: 'What to do next' };
const SAFEST_NEXT_STEPS: Text = { id: 'repoActionRecovery.overwritten.safestNextSteps', defaultMessage: 'Safest next steps' };
const REVIEW_TARGET: Text = { id: 'repoActionRecovery.reviewTarget', defaultMessage: 'Review target' };
const SATISFY_SIGNING_AND_DCO: Text = {
  id: 'repoActionRecovery.policy.makeSureSigningDco',
  defaultMessage: 'Make sure signing, DCO and protected-branch requirements are satisfied before retrying.',
};

// ---- Conflicts ----

const pullRequestConflict = (title: Text, description: Text): Texts => ({
  title,
  description,
  dismissLabel: { id: 'repoActionRecovery.conflict.reviewPullRequest', defaultMessage: 'Review pull request' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.conflict.refreshPullRequestConfirm',
        defaultMessage: 'Refresh the pull request to confirm the latest base and head commits.',
      },
      {
        id: 'repoActionRecovery.conflict.updateMergeRebaseSource',
        defaultMessage: 'Update, merge or rebase the source branch until the pull request becomes mergeable again.',
      },
      {
        id: 'repoActionRecovery.conflict.retryOnlyAfterForge',
        defaultMessage: 'Retry only after the forge reports the branch can be merged safely.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.conflict.ostrelDoesTryResolve',
    defaultMessage: 'Ostrel does not try to resolve pull request conflicts locally from this flow.',
  },
});

const PULL_REQUEST_MERGE_CONFLICT = pullRequestConflict(
  { id: 'repoActionRecovery.conflict.pullRequestCannotMerge', defaultMessage: 'Pull request cannot merge automatically' },
  {
    id: 'repoActionRecovery.conflict.sourceBranchLongerMerges',
    defaultMessage: 'The source branch no longer merges cleanly into the target branch, so Ostrel stopped before requesting an unsafe server-side merge.',
  },
);

const PULL_REQUEST_ACTION_CONFLICT = pullRequestConflict(
  { id: 'repoActionRecovery.conflict.pullRequestActionNeeds', defaultMessage: 'Pull request action needs manual follow-up' },
  {
    id: 'repoActionRecovery.conflict.forgeReportedConflictLike',
    defaultMessage: 'The forge reported a conflict-like state and Ostrel stopped before guessing how to proceed.',
  },
);

const CONFLICT_TITLES: Partial<Record<RepoActionId, Text>> = {
  merge: { id: 'repoActionRecovery.conflict.resolveMergeConflicts', defaultMessage: 'Resolve merge conflicts' },
  rebase: { id: 'repoActionRecovery.conflict.resolveRebaseConflicts', defaultMessage: 'Resolve rebase conflicts' },
  'cherry-pick': { id: 'repoActionRecovery.conflict.resolveCherryPickConflicts', defaultMessage: 'Resolve cherry-pick conflicts' },
  revert: { id: 'repoActionRecovery.conflict.resolveRevertConflicts', defaultMessage: 'Resolve revert conflicts' },
  stage: { id: 'repoActionRecovery.conflict.resolveConflictsBeforeStaging', defaultMessage: 'Resolve conflicts before staging' },
  unstage: { id: 'repoActionRecovery.conflict.resolveConflictsBeforeUnstaging', defaultMessage: 'Resolve conflicts before unstaging' },
  discard: {
    id: 'repoActionRecovery.conflict.resolveConflictsBeforeDiscarding',
    defaultMessage: 'Resolve conflicts before discarding changes',
  },
};

const STASH_CONFLICT_STEPS: readonly Text[] = [
  {
    id: 'repoActionRecovery.conflict.resolveConflictedFilesBefore',
    defaultMessage: 'Resolve the conflicted files before retrying or cleaning the working tree.',
  },
  {
    id: 'repoActionRecovery.conflict.ifStashEntryStill',
    defaultMessage: 'If the stash entry still exists, you can retry later after the current checkout is safe again.',
  },
];

// The steps that only one kind of operation has, after the steps every conflict shares.
const CONFLICT_STEPS: Partial<Record<RepoActionId, readonly Text[]>> = {
  merge: [
    {
      id: 'repoActionRecovery.conflict.continueOnlyAfterEvery',
      defaultMessage: 'Continue only after every conflicted file is resolved; the final merge will land on {ref}.',
    },
    { id: 'repoActionRecovery.conflict.abortIfYouWant', defaultMessage: 'Abort if you want to restore the branch to its pre-merge state.' },
  ],
  rebase: [
    {
      id: 'repoActionRecovery.conflict.continuingWillKeepReplaying',
      defaultMessage: 'Continuing will keep replaying commits onto {ref} and can rewrite commit IDs.',
    },
    { id: 'repoActionRecovery.conflict.abortIfYouWant2', defaultMessage: 'Abort if you want to keep the original branch history untouched.' },
  ],
  reset: [
    {
      id: 'repoActionRecovery.conflict.resetCanMoveHead',
      defaultMessage: 'Reset can move HEAD and change the index or worktree depending on the selected mode.',
    },
    {
      id: 'repoActionRecovery.conflict.abortIfYouWant3',
      defaultMessage: 'Abort if you want to keep the current branch, index, and working tree untouched.',
    },
  ],
  'cherry-pick': [
    {
      id: 'repoActionRecovery.conflict.continuingCompletesCherryPick',
      defaultMessage: 'Continuing completes the cherry-pick once every conflicted file is resolved.',
    },
    { id: 'repoActionRecovery.conflict.abortIfYouDo', defaultMessage: 'Abort if you do not want this change copied onto the current branch.' },
  ],
  revert: [
    {
      id: 'repoActionRecovery.conflict.continuingCompletesRevertAfter',
      defaultMessage: 'Continuing completes the revert after the inverse patch is resolved.',
    },
    {
      id: 'repoActionRecovery.conflict.abortIfYouWant4',
      defaultMessage: 'Abort if you want to keep the original commit effect without adding a rollback.',
    },
  ],
  'stash-branch': [
    {
      id: 'repoActionRecovery.conflict.recoveryBranchMayAlready',
      defaultMessage: 'The recovery branch may already exist even if the stash apply stopped on conflicts.',
    },
    {
      id: 'repoActionRecovery.conflict.reviewNewBranchConflict',
      defaultMessage: 'Review the new branch and conflict state before retrying or dropping the stash.',
    },
  ],
  'stash-apply': STASH_CONFLICT_STEPS,
  'stash-pop': STASH_CONFLICT_STEPS,
};

const PATH_CONFLICT_BLOCKED: Partial<Record<RepoActionId, Text>> = {
  discard: {
    id: 'repoActionRecovery.conflict.discardBlockedUntilRepository',
    defaultMessage: 'Discard is blocked until the repository leaves the conflicted state.',
  },
  delete: {
    id: 'repoActionRecovery.conflict.deleteBlockedUntilRepository',
    defaultMessage: 'Delete is blocked until the repository leaves the conflicted state.',
  },
};

function conflictSteps(action: RepoActionId): readonly Text[] {
  const steps = CONFLICT_STEPS[action];
  if (steps) return steps;
  if (isPathAction(action))
    return [
      {
        id: 'repoActionRecovery.conflict.resolveCurrentConflictedFile',
        defaultMessage: 'Resolve the current conflicted file before changing its staged or worktree state again.',
      },
      PATH_CONFLICT_BLOCKED[action] ?? {
        id: 'repoActionRecovery.conflict.retryOnlyAfterFile',
        defaultMessage: 'Retry only after the file is no longer marked as unmerged.',
      },
    ];
  return [{ id: 'repoActionRecovery.conflict.resolveConflictedFilesBefore2', defaultMessage: 'Resolve the conflicted files before retrying this operation.' }];
}

// A conflict on one path (staging, discarding) and one left by an operation in progress.
const PATH_CONFLICT = {
  description: {
    id: 'repoActionRecovery.conflict.gitBlockedChangeBecause',
    defaultMessage: 'Git blocked this change because the selected path is still in an unresolved conflict state.',
  },
  note: {
    id: 'repoActionRecovery.conflict.finishAbortActiveConflicted',
    defaultMessage: 'Finish or abort the active conflicted operation first, then retry the staging or discard action.',
  },
} as const;

const OPERATION_CONFLICT = {
  description: {
    id: 'repoActionRecovery.conflict.gitStoppedBeforeFinishing',
    defaultMessage: 'Git stopped before finishing the operation because at least one file needs an explicit resolution.',
  },
  note: {
    id: 'repoActionRecovery.conflict.ostrelKeepsRepositoryIts',
    defaultMessage: 'Ostrel keeps the repository in its current conflict state until you continue or abort the operation.',
  },
} as const;

function conflictTexts(action: RepoActionId): Texts {
  if (isPullRequestAction(action)) return action === 'pr-merge' ? PULL_REQUEST_MERGE_CONFLICT : PULL_REQUEST_ACTION_CONFLICT;
  const kind = isPathAction(action) ? PATH_CONFLICT : OPERATION_CONFLICT;
  return {
    title: CONFLICT_TITLES[action] ?? { id: 'repoActionRecovery.conflict.resolveRepositoryConflicts', defaultMessage: 'Resolve repository conflicts' },
    description: kind.description,
    dismissLabel: { id: 'repoActionRecovery.conflict.openConflictPanel', defaultMessage: 'Open conflict panel' },
    riskLevel: 'high',
    infoBoxes: [
      box(
        WHAT_HAPPENED,
        'warning',
        { id: 'repoActionRecovery.conflict.gitStoppedInsteadGuessing', defaultMessage: 'Git stopped the {label} instead of guessing a result.' },
        {
          id: 'repoActionRecovery.conflict.yourRepositoryNowConflict',
          defaultMessage: 'Your repository is now in a conflict state that requires an explicit decision.',
        },
      ),
      box(
        { id: 'repoActionRecovery.conflict.nextBestStep', defaultMessage: 'Next best step' },
        'info',
        {
          id: 'repoActionRecovery.conflict.useConflictPanelChoose',
          defaultMessage: 'Use the conflict panel to choose ours, theirs, or edit the file manually.',
        },
        { id: 'repoActionRecovery.conflict.onlyContinueWhenEvery', defaultMessage: 'Only continue when every file is resolved and staged.' },
        ...conflictSteps(action),
      ),
    ],
    note: kind.note,
  };
}

// ---- A name or folder that is already taken ----

interface TakenTexts {
  title: Text;
  description: Text;
  items: readonly [Text, Text, Text];
  note: Text;
}

const CHECK_BRANCH_EXISTS: Text = {
  id: 'repoActionRecovery.alreadyExists.checkWhetherBranchAlready',
  defaultMessage: 'Check whether the branch already exists in the sidebar or history labels.',
};
const RENAME_OR_DELETE_BRANCH: Text = {
  id: 'repoActionRecovery.alreadyExists.renameDeleteExistingBranch',
  defaultMessage: 'Rename or delete the existing branch first only if that matches your intent.',
};
const CHOOSE_REMOTE_NAME: Text = {
  id: 'repoActionRecovery.alreadyExists.remoteAdd.chooseDifferentRemoteName',
  defaultMessage: 'Choose a different remote name before retrying.',
};
const TARGET_EXISTS: Text = { id: 'repoActionRecovery.alreadyExists.targetAlreadyExists', defaultMessage: 'Target already exists' };

type TakenKind = 'branch' | 'tag' | 'stash-branch' | 'remote-add' | 'remote-rename' | 'repo-clone' | 'worktree';

const TAKEN: Readonly<Record<TakenKind, TakenTexts>> = {
  branch: {
    title: { id: 'repoActionRecovery.alreadyExists.branchAlreadyExists', defaultMessage: 'Branch already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.gitRefusedCreateRename',
      defaultMessage: 'Git refused to create or rename the branch because another local branch already uses that name.',
    },
    items: [
      { id: 'repoActionRecovery.alreadyExists.chooseDifferentLocalBranch', defaultMessage: 'Choose a different local branch name before retrying.' },
      CHECK_BRANCH_EXISTS,
      RENAME_OR_DELETE_BRANCH,
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.ostrelKeepsExistingBranch',
      defaultMessage: 'Ostrel keeps the existing branch untouched and will not rename over it automatically.',
    },
  },
  tag: {
    title: TARGET_EXISTS,
    description: {
      id: 'repoActionRecovery.alreadyExists.gitRefusedCreateTag',
      defaultMessage: 'Git refused to create the tag because another local reference already uses that name.',
    },
    items: [
      { id: 'repoActionRecovery.alreadyExists.chooseDifferentTagName', defaultMessage: 'Choose a different tag name before retrying.' },
      {
        id: 'repoActionRecovery.alreadyExists.checkWhetherTagAlready',
        defaultMessage: 'Check whether the tag already exists in the sidebar or history labels.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.deleteRenameExistingTag',
        defaultMessage: 'Delete or rename the existing tag only if that matches your intent.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.ostrelKeepsExistingTag',
      defaultMessage: 'Ostrel keeps the existing tag untouched and will not replace it automatically.',
    },
  },
  'stash-branch': {
    title: { id: 'repoActionRecovery.alreadyExists.stashBranch.recoveryBranchAlreadyExists', defaultMessage: 'Recovery branch already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.stashBranch.gitRefusedCreateRecovery',
      defaultMessage: 'Git refused to create the recovery branch because another local branch already uses that name.',
    },
    items: [
      {
        id: 'repoActionRecovery.alreadyExists.stashBranch.chooseDifferentRecoveryBranch',
        defaultMessage: 'Choose a different recovery branch name before retrying.',
      },
      CHECK_BRANCH_EXISTS,
      RENAME_OR_DELETE_BRANCH,
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.stashBranch.ostrelKeepsExistingRecovery',
      defaultMessage: 'Ostrel keeps the existing recovery branch untouched and will not replace it automatically.',
    },
  },
  'remote-add': {
    title: { id: 'repoActionRecovery.alreadyExists.remoteAdd.remoteAlreadyExists', defaultMessage: 'Remote already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.remoteAdd.gitRefusedAddRemote',
      defaultMessage: 'Git refused to add the remote because another local remote already uses that name.',
    },
    items: [
      CHOOSE_REMOTE_NAME,
      {
        id: 'repoActionRecovery.alreadyExists.remoteAdd.checkWhetherRemoteAlready',
        defaultMessage: 'Check whether the remote already exists in repository settings.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.remoteAdd.updateExistingRemoteInstead',
        defaultMessage: 'Update the existing remote instead of adding a duplicate if that matches your intent.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.remoteAdd.ostrelKeepsExistingRemote',
      defaultMessage: 'Ostrel keeps the existing remote untouched and will not overwrite it automatically.',
    },
  },
  'remote-rename': {
    title: { id: 'repoActionRecovery.alreadyExists.remoteRename.remoteNameAlreadyExists', defaultMessage: 'Remote name already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.remoteRename.gitRefusedRenameRemote',
      defaultMessage: 'Git refused to rename the remote because another local remote already uses that name.',
    },
    items: [
      CHOOSE_REMOTE_NAME,
      {
        id: 'repoActionRecovery.alreadyExists.remoteRename.checkWhetherAnotherRemote',
        defaultMessage: 'Check whether another remote already uses the requested target name.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.remoteRename.renameRemoveExistingRemote',
        defaultMessage: 'Rename or remove the existing remote first only if that matches your intent.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.remoteRename.ostrelKeepsExistingRemote',
      defaultMessage: 'Ostrel keeps the existing remote untouched and will not rename over it automatically.',
    },
  },
  'repo-clone': {
    title: { id: 'repoActionRecovery.alreadyExists.repoClone.cloneDestinationAlreadyExists', defaultMessage: 'Clone destination already exists' },
    description: {
      id: 'repoActionRecovery.alreadyExists.repoClone.gitRefusedCloneBecause',
      defaultMessage: 'Git refused to clone because the destination folder already exists or is not empty.',
    },
    items: [
      {
        id: 'repoActionRecovery.alreadyExists.repoClone.pickNewDestinationFolder',
        defaultMessage: 'Pick a new destination folder or empty the target before retrying.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.repoClone.doCloneIntoFolder',
        defaultMessage: 'Do not clone into a folder that already contains unrelated files.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.repoClone.onlyReuseDestinationIf',
        defaultMessage: 'Only reuse the destination if you are sure the existing contents are disposable.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.repoClone.ostrelKeepsExistingDestination',
      defaultMessage: 'Ostrel keeps the existing destination untouched and will not clone over it automatically.',
    },
  },
  worktree: {
    title: TARGET_EXISTS,
    description: {
      id: 'repoActionRecovery.alreadyExists.worktree.gitRefusedOperationBecause',
      defaultMessage: 'Git refused the operation because the selected worktree target already exists or is already claimed.',
    },
    items: [
      {
        id: 'repoActionRecovery.alreadyExists.worktree.chooseDifferentPathBranch',
        defaultMessage: 'Choose a different path or branch for the new worktree.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.worktree.checkWhetherAnotherWorktree',
        defaultMessage: 'Check whether another worktree already uses the selected branch.',
      },
      {
        id: 'repoActionRecovery.alreadyExists.worktree.doForceOperationUnless',
        defaultMessage: 'Do not force the operation unless you understand why Git rejected the target.',
      },
    ],
    note: {
      id: 'repoActionRecovery.alreadyExists.worktree.ostrelKeepsExistingWorktree',
      defaultMessage: 'Ostrel keeps the existing worktree state untouched and does not force reuse automatically.',
    },
  },
};

function takenKind(action: RepoActionId): TakenKind {
  if (isBranchAction(action)) return 'branch';
  if (isTagAction(action)) return 'tag';
  switch (action) {
    case 'stash-branch':
    case 'remote-add':
    case 'remote-rename':
    case 'repo-clone':
      return action;
    default:
      return 'worktree';
  }
}

function alreadyExistsTexts(action: RepoActionId): Texts {
  const { title, description, items, note } = TAKEN[takenKind(action)];
  return { title, description, dismissLabel: REVIEW_TARGET, riskLevel: 'medium', infoBoxes: [box(WHAT_TO_VERIFY, 'warning', ...items)], note };
}

// ---- Repository policy ----

const POLICY_ACTION_BLOCKED = {
  description: {
    id: 'repoActionRecovery.policy.ostrelStoppedBeforeContinuing',
    defaultMessage: 'Ostrel stopped before continuing because the current repository policy rules are not satisfied yet.',
  },
  box: box(
    WHAT_TO_VERIFY,
    'warning',
    {
      id: 'repoActionRecovery.policy.reviewRepositoryPolicyPanel',
      defaultMessage: 'Review the repository policy panel or validation message for the exact rule that failed.',
    },
    SATISFY_SIGNING_AND_DCO,
    {
      id: 'repoActionRecovery.policy.retryOnlyAfterAction',
      defaultMessage: 'Retry only after the action matches the repository policy for this repo.',
    },
  ),
} as const;

const POLICY_MERGE_BLOCKED = {
  title: { id: 'repoActionRecovery.policy.repositoryPolicyBlockedMerge', defaultMessage: 'Repository policy blocked the merge' },
  description: {
    id: 'repoActionRecovery.policy.ostrelStoppedMergeBecause',
    defaultMessage: 'Ostrel stopped the merge because the repository policy requirements are not currently satisfied.',
  },
  box: box(
    WHAT_TO_VERIFY,
    'warning',
    {
      id: 'repoActionRecovery.policy.reviewPolicyBadgesWarnings',
      defaultMessage: 'Review the policy badges, warnings and validation messages shown for this pull request.',
    },
    SATISFY_SIGNING_AND_DCO,
    {
      id: 'repoActionRecovery.policy.onlyBypassPolicyIf',
      defaultMessage: 'Only bypass policy if the repository explicitly allows an unsafe merge and that matches your intent.',
    },
  ),
} as const;

function policyTexts(action: RepoActionId): Texts {
  const merge = action === 'pr-merge';
  const variant = merge ? POLICY_MERGE_BLOCKED : POLICY_ACTION_BLOCKED;
  return {
    title: merge
      ? POLICY_MERGE_BLOCKED.title
      : action === 'commit'
        ? { id: 'repoActionRecovery.policy.repositoryPolicyBlockedCommit', defaultMessage: 'Repository policy blocked the commit' }
        : { id: 'repoActionRecovery.policy.repositoryPolicyBlockedAction', defaultMessage: 'Repository policy blocked this action' },
    description: variant.description,
    dismissLabel: { id: 'repoActionRecovery.policy.reviewPolicy', defaultMessage: 'Review policy' },
    riskLevel: 'medium',
    infoBoxes: [variant.box],
    note: { id: 'repoActionRecovery.policy.ostrelDoesBypassRepository', defaultMessage: 'Ostrel does not bypass repository policy automatically.' },
  };
}

// ---- A folder or clone target Git does not accept ----

const INVALID_CLONE_TARGET: Texts = {
  title: { id: 'repoActionRecovery.invalidRepo.cloneTargetUsable', defaultMessage: 'Clone target is not usable' },
  description: {
    id: 'repoActionRecovery.invalidRepo.gitCouldPrepareRecognize',
    defaultMessage: 'Git could not prepare or recognize the target repository state for this clone operation.',
  },
  dismissLabel: { id: 'repoActionRecovery.invalidRepo.reviewCloneTarget', defaultMessage: 'Review clone target' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.invalidRepo.makeSureDestinationPath',
        defaultMessage: 'Make sure the destination path is new or empty before cloning into it.',
      },
      { id: 'repoActionRecovery.invalidRepo.checkRemoteUrlPoints', defaultMessage: 'Check that the remote URL points to a valid Git repository.' },
      {
        id: 'repoActionRecovery.invalidRepo.retryOnlyAfterConfirming',
        defaultMessage: 'Retry only after confirming the target folder and remote are the intended ones.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.invalidRepo.ostrelDoesGuessRepository',
    defaultMessage: 'Ostrel does not guess repository roots when Git cannot validate the selected path.',
  },
};

const INVALID_FOLDER: Texts = {
  title: { id: 'repoActionRecovery.invalidRepo.folderGitRepository', defaultMessage: 'Folder is not a Git repository' },
  description: {
    id: 'repoActionRecovery.invalidRepo.ostrelCouldOpenSelected',
    defaultMessage:
      'Ostrel could not open the selected path because Git does not recognize it as a usable repository. If this folder should become a new repo, initialize it here.',
  },
  dismissLabel: { id: 'repoActionRecovery.invalidRepo.reviewFolder', defaultMessage: 'Review folder' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_VERIFY,
      'warning',
      {
        id: 'repoActionRecovery.invalidRepo.confirmSelectedFolderRoot',
        defaultMessage: 'Confirm that the selected folder is the root of a Git repository, not just a parent directory.',
      },
      { id: 'repoActionRecovery.invalidRepo.ifRepoWasMoved', defaultMessage: 'If the repo was moved or deleted, open the new location instead.' },
      {
        id: 'repoActionRecovery.invalidRepo.ifYouAreStarting',
        defaultMessage: 'If you are starting from scratch, choose Initialize repository here from the recovery panel.',
      },
      {
        id: 'repoActionRecovery.invalidRepo.retryOnlyAfterRepository',
        defaultMessage: 'Retry only after the repository is available locally on disk.',
      },
    ),
  ],
  note: {
    id: 'repoActionRecovery.invalidRepo.ostrelWillInventRepository',
    defaultMessage: 'Ostrel will not invent a repository root, but it can initialize one in place if that is the intended folder.',
  },
};

// ---- A worktree that is busy ----

const worktreeBusy = (title: Text, description: Text, verify: BoxTexts): Texts => ({
  title,
  description,
  dismissLabel: { id: 'repoActionRecovery.worktreeBusy.reviewWorktreeState', defaultMessage: 'Review worktree state' },
  riskLevel: 'high',
  infoBoxes: [verify],
  note: {
    id: 'repoActionRecovery.worktreeBusy.ostrelKeepsSafeWorktree',
    defaultMessage: 'Ostrel keeps the safe worktree path by default and lets Git stop before disk state becomes ambiguous.',
  },
});

const WORKTREE_REMOVE_BUSY = worktreeBusy(
  { id: 'repoActionRecovery.worktreeBusy.worktreeCannotRemovedYet', defaultMessage: 'Worktree cannot be removed yet' },
  {
    id: 'repoActionRecovery.worktreeBusy.gitBlockedDeleteBecause',
    defaultMessage:
      'Git blocked the delete because the selected worktree is still busy, locked, or otherwise unsafe to remove. The working tree state must be settled before deletion.',
  },
  box(
    WHAT_TO_VERIFY,
    'warning',
    {
      id: 'repoActionRecovery.worktreeBusy.checkWhetherWorktreeStill',
      defaultMessage: 'Check whether the worktree still has local changes, locks, or another process using it.',
    },
    { id: 'repoActionRecovery.worktreeBusy.makeSureYouAre', defaultMessage: 'Make sure you are not trying to delete the main worktree from this flow.' },
    {
      id: 'repoActionRecovery.worktreeBusy.retryOnlyAfterWorktree',
      defaultMessage: 'Retry only after the worktree is clean and no longer active elsewhere.',
    },
  ),
);

const WORKTREE_TARGET_BUSY = worktreeBusy(
  { id: 'repoActionRecovery.worktreeBusy.worktreeTargetAvailable', defaultMessage: 'Worktree target is not available' },
  {
    id: 'repoActionRecovery.worktreeBusy.gitBlockedWorktreeCreation',
    defaultMessage: 'Git blocked worktree creation because the path or branch is already in use by another worktree state.',
  },
  box(
    WHAT_TO_VERIFY,
    'warning',
    {
      id: 'repoActionRecovery.worktreeBusy.chooseDifferentDestinationPath',
      defaultMessage: 'Choose a different destination path if the folder already exists.',
    },
    {
      id: 'repoActionRecovery.worktreeBusy.pickDifferentBranchIf',
      defaultMessage: 'Pick a different branch if another worktree already holds the selected ref.',
    },
    {
      id: 'repoActionRecovery.worktreeBusy.useForceOnlyWhen',
      defaultMessage: 'Use force only when you understand why Git considers the target busy.',
    },
  ),
);

// ---- The texts of every scenario ----

const GENERIC: Texts = {
  title: { id: 'repoActionRecovery.generic.repositoryActionNeedsAttention', defaultMessage: 'Repository action needs attention' },
  description: {
    id: 'repoActionRecovery.generic.ostrelStoppedBeforeMaking',
    defaultMessage: "Ostrel stopped the {label} before making an unsafe guess. Review Git's response and decide the next step explicitly.",
  },
  dismissLabel: { id: 'common.close', defaultMessage: 'Close' },
  riskLevel: 'medium',
  infoBoxes: [
    box(
      WHAT_TO_DO_NEXT,
      'info',
      {
        id: 'repoActionRecovery.generic.checkCurrentBranchWorktree',
        defaultMessage: 'Check the current branch, worktree state and selected target before retrying.',
      },
      {
        id: 'repoActionRecovery.generic.ifHistoryRewritingAction',
        defaultMessage: 'If this is a history-rewriting action, confirm that you are operating on the right ref.',
      },
      {
        id: 'repoActionRecovery.generic.ifSameErrorRepeats',
        defaultMessage: 'If the same error repeats, inspect the repository state in the relevant panel before forcing anything.',
      },
    ),
  ],
  note: { id: 'repoActionRecovery.generic.historyChangeWasCompleted', defaultMessage: 'No history change was completed automatically after this failure.' },
};

const SCENARIO_TEXTS: Readonly<Record<RecoveryScenario, ScenarioEntry>> = {
  bridge: {
    title: { id: 'repoActionRecovery.bridge.desktopBridgeAvailable', defaultMessage: 'Desktop bridge is not available' },
    description: {
      id: 'repoActionRecovery.bridge.actionNeedsOstrelDesktop',
      defaultMessage: 'This action needs the Ostrel desktop shell and backend bridge, but the command never reached Git.',
    },
    dismissLabel: { id: 'repoActionRecovery.bridge.reviewEnvironment', defaultMessage: 'Review environment' },
    riskLevel: 'low',
    infoBoxes: [
      box(
        WHAT_TO_VERIFY,
        'info',
        {
          id: 'repoActionRecovery.bridge.openRepositoryActionFrom',
          defaultMessage: 'Open this repository action from the Ostrel desktop app, not just the browser preview.',
        },
        {
          id: 'repoActionRecovery.bridge.ifOstrelDesktopApp',
          defaultMessage: 'If the Ostrel desktop app is already running, wait until its bridge and the backend services have finished starting.',
        },
        {
          id: 'repoActionRecovery.bridge.retryOnlyAfterCommand',
          defaultMessage: 'Retry only after the command surface can talk to the local Ostrel services.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.bridge.ostrelDidChangeRepository',
      defaultMessage: 'Ostrel did not change the repository because the command could not leave the UI process.',
    },
  },
  conflict: conflictTexts,
  'stale-patch': {
    title: { id: 'repoActionRecovery.stalePatch.diffSelectionOutDate', defaultMessage: 'Diff selection is out of date' },
    description: {
      id: 'repoActionRecovery.stalePatch.gitRejectedSelectedHunk',
      defaultMessage: 'Git rejected the selected hunk or change because the file or index moved on after this diff was rendered.',
    },
    dismissLabel: { id: 'repoActionRecovery.stalePatch.refreshDiff', defaultMessage: 'Refresh diff' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        WHAT_HAPPENED,
        'warning',
        {
          id: 'repoActionRecovery.stalePatch.selectedPatchLongerMatches',
          defaultMessage: 'The selected patch no longer matches the current file or index state exactly.',
        },
        { id: 'repoActionRecovery.stalePatch.ostrelDidGuessHow', defaultMessage: 'Ostrel did not guess how to restage or unstage a stale selection.' },
      ),
      box(
        { id: 'repoActionRecovery.box.bestNextStep', defaultMessage: 'Best next step' },
        'info',
        { id: 'repoActionRecovery.stalePatch.refreshStatusReopenDiff', defaultMessage: 'Refresh status or reopen the diff so you see the latest hunks.' },
        {
          id: 'repoActionRecovery.stalePatch.retryActionAgainstUpdated',
          defaultMessage: 'Retry the action against the updated selection if it still makes sense.',
        },
        {
          id: 'repoActionRecovery.stalePatch.ifAnotherOperationChanged',
          defaultMessage: 'If another operation changed the file, review the current diff before retrying.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.stalePatch.usuallyMeansFileChanged',
      defaultMessage: 'This usually means the file changed after the diff was opened, or another Git action updated the index underneath it.',
    },
  },
  policy: policyTexts,
  'invalid-repo': (action) => (action === 'repo-clone' ? INVALID_CLONE_TARGET : INVALID_FOLDER),
  overwritten: {
    title: { id: 'repoActionRecovery.overwritten.localChangesWouldOverwritten', defaultMessage: 'Local changes would be overwritten' },
    description: {
      id: 'repoActionRecovery.overwritten.gitBlockedBecauseLocal',
      defaultMessage: 'Git blocked the {label} because local modifications in the working tree would be replaced on disk.',
    },
    dismissLabel: { id: 'repoActionRecovery.overwritten.reviewLocalChanges', defaultMessage: 'Review local changes' },
    riskLevel: 'high',
    infoBoxes: [
      box(
        { id: 'repoActionRecovery.overwritten.whyGitStopped', defaultMessage: 'Why Git stopped' },
        'danger',
        {
          id: 'repoActionRecovery.overwritten.yourCurrentWorktreeHas',
          defaultMessage: 'Your current worktree has changes that overlap with the target state.',
        },
        { id: 'repoActionRecovery.overwritten.gitRefusedContinueSo', defaultMessage: 'Git refused to continue so you do not lose local work by accident.' },
      ),
      box(
        SAFEST_NEXT_STEPS,
        'info',
        { id: 'repoActionRecovery.overwritten.commitCurrentWorkIf', defaultMessage: 'Commit the current work if it is ready.' },
        {
          id: 'repoActionRecovery.overwritten.stashCurrentChangesIf',
          defaultMessage: 'Stash the current changes if you want to retry the operation on a clean tree.',
        },
        { id: 'repoActionRecovery.overwritten.discardLocalChangesOnly', defaultMessage: 'Discard local changes only if you are sure you no longer need them.' },
      ),
    ],
    note: {
      id: 'repoActionRecovery.overwritten.retryOperationOnlyAfter',
      defaultMessage: 'Retry the operation only after the working tree is clean enough for Git to switch safely.',
    },
  },
  'missing-identity': {
    title: { id: 'repoActionRecovery.missingIdentity.commitIdentityConfigured', defaultMessage: 'Commit identity is not configured' },
    description: {
      id: 'repoActionRecovery.missingIdentity.gitNeedsUserName',
      defaultMessage: 'Git needs a user name and email before it can create a commit object for this repository.',
    },
    dismissLabel: { id: 'repoActionRecovery.missingIdentity.reviewIdentity', defaultMessage: 'Review identity' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        WHAT_TO_VERIFY,
        'warning',
        {
          id: 'repoActionRecovery.missingIdentity.setUserNameUser',
          defaultMessage: 'Set user.name and user.email in the repository or your global Git config.',
        },
        {
          id: 'repoActionRecovery.missingIdentity.makeSureSelectedIdentity',
          defaultMessage: 'Make sure the selected identity matches the account you want to use for this repository.',
        },
        { id: 'repoActionRecovery.missingIdentity.retryCommitOnlyAfter', defaultMessage: 'Retry the commit only after Git can resolve both values.' },
      ),
    ],
    note: {
      id: 'repoActionRecovery.missingIdentity.ostrelDoesInventCommit',
      defaultMessage: 'Ostrel does not invent commit identity values when Git has none configured.',
    },
    actions: [
      {
        id: 'open-identity-settings',
        label: { id: 'repoActionRecovery.missingIdentity.openIdentitySettings', defaultMessage: 'Open identity settings' },
        tone: 'primary',
        run: () => openSettingsTab('integrations'),
      },
    ],
  },
  signing: {
    title: { id: 'repoActionRecovery.signing.commitSigningFailed', defaultMessage: 'Commit signing failed' },
    description: {
      id: 'repoActionRecovery.signing.gitCouldSignCommit',
      defaultMessage: 'Git could not sign the commit with the currently selected signing configuration.',
    },
    dismissLabel: { id: 'repoActionRecovery.signing.reviewSigning', defaultMessage: 'Review signing' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        TYPICAL_NEXT_STEPS,
        'warning',
        {
          id: 'repoActionRecovery.signing.checkRequiredGpgSsh',
          defaultMessage: 'Check that the required GPG or SSH signing key is available on this machine.',
        },
        {
          id: 'repoActionRecovery.signing.verifyConfiguredSignerMatches',
          defaultMessage: 'Verify that the configured signer matches the repository signing settings.',
        },
        {
          id: 'repoActionRecovery.signing.ifSigningOptionalRepo',
          defaultMessage: 'If signing is optional for this repo, disable it temporarily and retry only if that matches policy.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.signing.commitWasCreatedOstrel',
      defaultMessage: 'No commit was created. Ostrel leaves the index and worktree untouched until signing is fixed.',
    },
    actions: [
      {
        id: 'open-signing-settings',
        label: { id: 'repoActionRecovery.signing.openSigningSettings', defaultMessage: 'Open signing settings' },
        tone: 'primary',
        run: () => openSettingsTab('integrations'),
      },
      {
        id: 'open-key-management',
        label: { id: 'repoActionRecovery.signing.openKeyManagement', defaultMessage: 'Open key management' },
        tone: 'secondary',
        run: openSecurityMode,
      },
    ],
  },
  'nothing-to-commit': {
    title: { id: 'repoActionRecovery.nothingToCommit.nothingCommit', defaultMessage: 'Nothing to commit' },
    description: {
      id: 'repoActionRecovery.nothingToCommit.gitDidCreateCommit',
      defaultMessage: 'Git did not create a commit because there are no effective staged changes for this operation.',
    },
    dismissLabel: { id: 'repoActionRecovery.nothingToCommit.reviewStagedChanges', defaultMessage: 'Review staged changes' },
    riskLevel: 'low',
    infoBoxes: [
      box(
        WHAT_TO_DO_NEXT,
        'info',
        { id: 'repoActionRecovery.nothingToCommit.stageFilesYouWant', defaultMessage: 'Stage the files you want to include and retry the commit.' },
        {
          id: 'repoActionRecovery.nothingToCommit.ifYouAreAmending',
          defaultMessage: 'If you are amending, keep the amend option only when you want to edit the previous commit metadata or message.',
        },
        {
          id: 'repoActionRecovery.nothingToCommit.refreshStatusViewIf',
          defaultMessage: 'Refresh the status view if another action changed the index before you clicked commit.',
        },
      ),
    ],
    note: { id: 'repoActionRecovery.nothingToCommit.ostrelDidCreateEmpty', defaultMessage: 'Ostrel did not create an empty commit from this flow.' },
  },
  'hook-failed': {
    title: { id: 'repoActionRecovery.hookFailed.commitHookBlockedCommit', defaultMessage: 'A commit hook blocked this commit' },
    description: {
      id: 'repoActionRecovery.hookFailed.gitStoppedCommitBecause',
      defaultMessage: 'Git stopped the commit because a repository hook rejected the current staged state or commit message.',
    },
    dismissLabel: { id: 'repoActionRecovery.hookFailed.reviewHookOutput', defaultMessage: 'Review hook output' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        TYPICAL_NEXT_STEPS,
        'warning',
        {
          id: 'repoActionRecovery.hookFailed.reviewHookOutputSee',
          defaultMessage: 'Review the hook output to see which file, lint rule or message rule failed.',
        },
        { id: 'repoActionRecovery.hookFailed.fixStagedChangesCommit', defaultMessage: 'Fix the staged changes or commit message and retry the commit.' },
        { id: 'repoActionRecovery.hookFailed.onlyBypassHooksWhen', defaultMessage: 'Only bypass hooks when the repository policy explicitly allows it.' },
      ),
    ],
    note: {
      id: 'repoActionRecovery.hookFailed.ostrelKeepsStagedState',
      defaultMessage: 'Ostrel keeps the staged state as-is so you can inspect and retry after the hook failure is resolved.',
    },
  },
  'missing-target': {
    title: { id: 'repoActionRecovery.missingTarget.targetAvailableLocally', defaultMessage: 'Target is not available locally' },
    description: {
      id: 'repoActionRecovery.missingTarget.selectedRefCommitCould',
      defaultMessage: 'The selected ref or commit could not be resolved from the current repository state.',
    },
    dismissLabel: REVIEW_TARGET,
    riskLevel: 'medium',
    infoBoxes: [
      box(
        WHAT_TO_VERIFY,
        'warning',
        { id: 'repoActionRecovery.missingTarget.fetchLatestRefsIf', defaultMessage: 'Fetch the latest refs if the target exists on a remote.' },
        {
          id: 'repoActionRecovery.missingTarget.checkWhetherBranchTag',
          defaultMessage: 'Check whether the branch, tag or commit still exists in this repository.',
        },
        { id: 'repoActionRecovery.missingTarget.confirmActionWasLaunched', defaultMessage: 'Confirm that the action was launched against the intended ref.' },
      ),
    ],
    note: {
      id: 'repoActionRecovery.missingTarget.usuallyMeansSelectionStale',
      defaultMessage: 'This usually means the selection is stale or the target was never fetched locally.',
    },
  },
  'missing-upstream': {
    title: { id: 'repoActionRecovery.missingUpstream.upstreamConfigured', defaultMessage: 'No upstream is configured' },
    description: {
      id: 'repoActionRecovery.missingUpstream.gitNeedsRemoteBranch',
      defaultMessage: 'Git needs a remote branch target before it can complete this sync operation.',
    },
    dismissLabel: { id: 'repoActionRecovery.missingUpstream.reviewUpstream', defaultMessage: 'Review upstream' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        TYPICAL_NEXT_STEPS,
        'info',
        {
          id: 'repoActionRecovery.missingUpstream.publishCurrentBranchSo',
          defaultMessage: 'Publish the current branch so it starts tracking a remote branch.',
        },
        {
          id: 'repoActionRecovery.missingUpstream.setUpstreamExplicitlyIf',
          defaultMessage: 'Set the upstream explicitly if the branch already exists on the remote.',
        },
        {
          id: 'repoActionRecovery.missingUpstream.retryOperationOnlyAfter',
          defaultMessage: 'Retry the operation only after the branch has a valid tracking target.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.missingUpstream.ostrelWillGuessUpstream',
      defaultMessage: 'Ostrel will not guess an upstream when the repository does not define one clearly.',
    },
  },
  auth: {
    title: { id: 'repoActionRecovery.auth.authenticationRequired', defaultMessage: 'Authentication is required' },
    description: {
      id: 'repoActionRecovery.auth.remoteRejectedOperationBecause',
      defaultMessage: 'The remote rejected the operation because the current credentials or permissions are not sufficient.',
    },
    dismissLabel: { id: 'repoActionRecovery.auth.reviewCredentials', defaultMessage: 'Review credentials' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        WHAT_TO_VERIFY,
        'warning',
        {
          id: 'repoActionRecovery.auth.checkConfiguredCredentialMatches',
          defaultMessage: 'Check that the configured credential matches the remote host and account.',
        },
        { id: 'repoActionRecovery.auth.verifyTokenSshKey', defaultMessage: 'Verify that the token, SSH key or password still has access to this repository.' },
        { id: 'repoActionRecovery.auth.retryOnlyAfterConfirming', defaultMessage: 'Retry only after confirming the remote URL points to the expected server.' },
      ),
    ],
    note: {
      id: 'repoActionRecovery.auth.failureDoesChangeLocal',
      defaultMessage: 'This failure does not change local history; it only means the remote refused the operation.',
    },
  },
  network: {
    title: { id: 'repoActionRecovery.network.remoteReachable', defaultMessage: 'Remote is not reachable' },
    description: {
      id: 'repoActionRecovery.network.gitCouldCompleteNetwork',
      defaultMessage: 'Git could not complete the network operation because the remote host or connection was unavailable.',
    },
    dismissLabel: { id: 'repoActionRecovery.network.reviewConnection', defaultMessage: 'Review connection' },
    riskLevel: 'low',
    infoBoxes: [
      box(
        WHAT_TO_VERIFY,
        'info',
        { id: 'repoActionRecovery.network.checkRemoteUrlVpn', defaultMessage: 'Check the remote URL, VPN or network connection.' },
        { id: 'repoActionRecovery.network.ifYouAreOffline', defaultMessage: 'If you are offline, retry once connectivity is restored.' },
        { id: 'repoActionRecovery.network.ifHostExistsConfirm', defaultMessage: 'If the host exists, confirm that the server is reachable from this machine.' },
      ),
    ],
    note: { id: 'repoActionRecovery.network.localRepositoryDataWas', defaultMessage: 'No local repository data was rewritten by this failure.' },
  },
  diverged: {
    title: { id: 'repoActionRecovery.diverged.branchesHaveDiverged', defaultMessage: 'Branches have diverged' },
    description: {
      id: 'repoActionRecovery.diverged.gitCannotApplyChange',
      defaultMessage: 'Git cannot apply this change as a fast-forward because the local and remote histories no longer line up.',
    },
    dismissLabel: { id: 'repoActionRecovery.diverged.reviewOptions', defaultMessage: 'Review options' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        TYPICAL_NEXT_STEPS,
        'info',
        { id: 'repoActionRecovery.diverged.mergeIfYouWant', defaultMessage: 'Merge if you want to preserve both histories.' },
        { id: 'repoActionRecovery.diverged.rebaseIfYouWant', defaultMessage: 'Rebase if you want to replay local commits on top of the updated target.' },
        {
          id: 'repoActionRecovery.diverged.switchBranchWithoutUpdating',
          defaultMessage: 'Switch to the branch without updating it if you only need to inspect its current state.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.diverged.ostrelWillRewriteMerge',
      defaultMessage: 'Ostrel will not rewrite or merge history automatically when the branch has diverged.',
    },
  },
  'already-exists': alreadyExistsTexts,
  'current-branch': {
    title: { id: 'repoActionRecovery.currentBranch.currentBranchStillUse', defaultMessage: 'Current branch is still in use' },
    description: {
      id: 'repoActionRecovery.currentBranch.gitBlockedBranchOperation',
      defaultMessage: 'Git blocked this branch operation because the selected branch is currently checked out or otherwise active.',
    },
    dismissLabel: { id: 'repoActionRecovery.currentBranch.reviewCheckout', defaultMessage: 'Review checkout' },
    riskLevel: 'medium',
    infoBoxes: [
      box(
        WHAT_TO_DO_NEXT,
        'info',
        {
          id: 'repoActionRecovery.currentBranch.switchDifferentBranchWorktree',
          defaultMessage: 'Switch to a different branch or worktree before retrying this operation.',
        },
        {
          id: 'repoActionRecovery.currentBranch.ifAnotherWorktreeHolds',
          defaultMessage: 'If another worktree holds the branch, open that worktree and move it away first.',
        },
        {
          id: 'repoActionRecovery.currentBranch.retryOnlyWhenSelected',
          defaultMessage: 'Retry only when the selected branch is no longer the active checkout target.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.currentBranch.gitProtectsActiveBranch',
      defaultMessage: 'Git protects the active branch so Ostrel does not detach, move, or replace it behind your back.',
    },
  },
  'not-merged': {
    title: { id: 'repoActionRecovery.notMerged.branchFullyMerged', defaultMessage: 'Branch is not fully merged' },
    description: {
      id: 'repoActionRecovery.notMerged.gitBlockedSafeDelete',
      defaultMessage:
        'Git blocked the safe delete because the branch still contains commits that are not merged into the current history. Deleting it now would hide those commits unless they are copied elsewhere first.',
    },
    dismissLabel: { id: 'repoActionRecovery.notMerged.reviewBranchHistory', defaultMessage: 'Review branch history' },
    riskLevel: 'high',
    infoBoxes: [
      box(
        SAFEST_NEXT_STEPS,
        'warning',
        { id: 'repoActionRecovery.notMerged.inspectBranchHistoryBefore', defaultMessage: 'Inspect the branch in history before deleting it.' },
        { id: 'repoActionRecovery.notMerged.mergeCherryPickCommits', defaultMessage: 'Merge or cherry-pick the commits you still need.' },
        {
          id: 'repoActionRecovery.notMerged.useForceDeleteOnly',
          defaultMessage: 'Use force delete only if you are sure the branch is disposable or backed by another ref.',
        },
      ),
    ],
    note: {
      id: 'repoActionRecovery.notMerged.ostrelKeepsSafeDelete',
      defaultMessage: 'Ostrel keeps the safe delete semantics by default and will not discard unique commits automatically.',
    },
  },
  'worktree-busy': (action) => (action === 'worktree-delete' ? WORKTREE_REMOVE_BUSY : WORKTREE_TARGET_BUSY),
  generic: GENERIC,
  'secure-store': GENERIC,
};

export function scenarioTexts(scenario: RecoveryScenario, action: RepoActionId, ref: string): ScenarioTexts {
  const entry = SCENARIO_TEXTS[scenario];
  const texts = typeof entry === 'function' ? entry(action) : entry;
  const values = { label: actionLabel(action), ref };
  const say = (text: Text) => formatMessage(text, values);
  return {
    title: say(texts.title),
    description: say(texts.description),
    dismissLabel: say(texts.dismissLabel),
    riskLevel: texts.riskLevel,
    infoBoxes: texts.infoBoxes.map((info) => ({ title: say(info.title), tone: info.tone, items: info.items.map(say) })),
    note: say(texts.note),
    ...(texts.actions ? { actions: texts.actions.map(({ id, label, tone, run }) => ({ id, label: say(label), tone, run })) } : {}),
  };
}
