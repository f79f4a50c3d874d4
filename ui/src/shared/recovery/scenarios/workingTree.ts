// Changes in the working tree that an action would lose, or a patch that no longer applies.
import { type Texts, box, WHAT_HAPPENED, SAFEST_NEXT_STEPS } from './model';

export const STALE_PATCH: Texts = {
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
};

export const OVERWRITTEN: Texts = {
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
};
