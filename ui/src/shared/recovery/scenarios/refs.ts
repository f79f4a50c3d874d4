// Branches and their upstreams: a missing target or upstream, diverged histories, the current
// branch, unmerged commits.
import { type Texts, box, WHAT_TO_VERIFY, TYPICAL_NEXT_STEPS, WHAT_TO_DO_NEXT, SAFEST_NEXT_STEPS, REVIEW_TARGET } from './model';

export const MISSING_TARGET: Texts = {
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
};

export const MISSING_UPSTREAM: Texts = {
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
};

export const DIVERGED: Texts = {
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
};

export const CURRENT_BRANCH: Texts = {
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
};

export const NOT_MERGED: Texts = {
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
};
