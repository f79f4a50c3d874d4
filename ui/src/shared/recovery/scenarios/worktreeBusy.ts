// A worktree that is busy: one being removed, or a target another worktree holds.
import { type Text, type BoxTexts, type Texts, box, WHAT_TO_VERIFY } from './model';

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

export const WORKTREE_REMOVE_BUSY = worktreeBusy(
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

export const WORKTREE_TARGET_BUSY = worktreeBusy(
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
