// A conflict: on one path, left by an operation in progress, or on a pull request the forge
// cannot merge; the steps each kind of operation adds.
import { isPathAction, isPullRequestAction, type RepoActionId } from '../actions';
import { type Text, type Texts, box, WHAT_TO_VERIFY, WHAT_HAPPENED } from './model';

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

export function conflictTexts(action: RepoActionId): Texts {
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
