// What the commit menu offers, as data: the titles and labels that change with Shift held, and the
// history-changing picks and resets with the variant each one shows.
import type { MessageDescriptor } from 'react-intl';
import type { PendingKind } from '../../rewrite';

export const COMMIT_MENU_MESSAGES = {
  failedToCopy: { id: 'commitContext.toast.failedToCopy', defaultMessage: 'Failed to copy: {error}' },
  comparisonOpened: { id: 'commitContext.toast.comparisonOpened', defaultMessage: 'Commit comparison opened in the inspector.' },
  setCompareBase: { id: 'commitContext.menu.setCompareBase', defaultMessage: 'Set as compare base' },
  lastRestorePoint: { id: 'commitContext.menu.lastRestorePoint', defaultMessage: 'Last Quarn restore point...' },
} satisfies Record<string, MessageDescriptor>;

/** The checkout button's title: why it is disabled, or what it will do. */
export function checkoutTitle(checkedOut: boolean, advanced: boolean): MessageDescriptor {
  if (checkedOut) return { id: 'commitContext.quick.alreadyCheckedOut.title', defaultMessage: 'HEAD is already on this commit' };
  return advanced
    ? { id: 'commitContext.quick.forceCheckout.title', defaultMessage: 'Check out this commit, discarding local changes' }
    : { id: 'commitContext.quick.checkoutThisCommit.title', defaultMessage: 'Check out this commit' };
}

export interface PickEntry {
  label: MessageDescriptor;
  kind: PendingKind;
  testId: string;
  /** Cherry-picks and reverts say that a repository must be open; the resets go straight to their dialog. */
  needsRepository: boolean;
}

/** The picks and resets at the end of the Modify section, in order, in the variant Shift selects. */
export function pickEntries(advanced: boolean): PickEntry[] {
  const cherryPick: PickEntry = advanced
    ? {
        label: { id: 'commitContext.menu.cherryPickNoCommit', defaultMessage: 'Cherry-pick (No commit)' },
        kind: 'cherry-pick-no-commit',
        testId: 'menu-cherry-pick-no-commit',
        needsRepository: true,
      }
    : { label: { id: 'commitContext.menu.cherryPick', defaultMessage: 'Cherry-pick' }, kind: 'cherry-pick', testId: 'menu-cherry-pick', needsRepository: true };
  const revert: PickEntry = advanced
    ? {
        label: { id: 'commitContext.menu.revertNoCommit', defaultMessage: 'Revert (No commit)' },
        kind: 'revert-no-commit',
        testId: 'menu-revert-no-commit',
        needsRepository: true,
      }
    : { label: { id: 'commitContext.menu.revertCommit', defaultMessage: 'Revert commit' }, kind: 'revert', testId: 'menu-revert', needsRepository: true };
  const soft: PickEntry = {
    label: { id: 'commitContext.menu.softResetHere', defaultMessage: 'Soft reset current branch here' },
    kind: 'reset-soft',
    testId: 'menu-reset-soft',
    needsRepository: false,
  };
  const reset: PickEntry = advanced
    ? {
        label: { id: 'commitContext.menu.hardResetHere', defaultMessage: 'HARD reset current branch here' },
        kind: 'reset-hard',
        testId: 'menu-reset-hard',
        needsRepository: false,
      }
    : {
        label: { id: 'commitContext.menu.resetHere', defaultMessage: 'Reset current branch here' },
        kind: 'reset-mixed',
        testId: 'menu-reset-mixed',
        needsRepository: false,
      };
  return [cherryPick, revert, soft, reset];
}

/** What a pick without an open repository says: reverts and cherry-picks each name themselves. */
export function openRepositoryForPick(kind: PendingKind): MessageDescriptor {
  return kind.startsWith('revert')
    ? { id: 'commitContext.toast.openRepositoryRevert', defaultMessage: 'Open a repository before reverting commits.' }
    : { id: 'commitContext.toast.openRepositoryCherryPick', defaultMessage: 'Open a repository before cherry-picking commits.' };
}
