import { describe, expect, it } from 'vitest';
import { checkoutTitle, openRepositoryForPick, pickEntries } from '../../src/history/actions/commitMenuEntries';

describe('commit menu entries', () => {
  // Shift swaps each pick for its no-commit variant and the mixed reset for the hard one; a swap
  // the other way round would discard work on a plain click.
  it.each([
    [false, ['cherry-pick', 'revert', 'reset-soft', 'reset-mixed'], ['menu-cherry-pick', 'menu-revert', 'menu-reset-soft', 'menu-reset-mixed']],
    [
      true,
      ['cherry-pick-no-commit', 'revert-no-commit', 'reset-soft', 'reset-hard'],
      ['menu-cherry-pick-no-commit', 'menu-revert-no-commit', 'menu-reset-soft', 'menu-reset-hard'],
    ],
  ])('advanced %s offers these picks and resets, in order', (advanced, kinds, testIds) => {
    const entries = pickEntries(advanced);
    expect(entries.map((entry) => entry.kind)).toEqual(kinds);
    expect(entries.map((entry) => entry.testId)).toEqual(testIds);
    // Only the picks ask for an open repository first; the resets open their own dialog.
    expect(entries.map((entry) => entry.needsRepository)).toEqual([true, true, false, false]);
  });

  it.each([
    [true, false, 'commitContext.quick.alreadyCheckedOut.title'],
    [true, true, 'commitContext.quick.alreadyCheckedOut.title'],
    [false, true, 'commitContext.quick.forceCheckout.title'],
    [false, false, 'commitContext.quick.checkoutThisCommit.title'],
  ])('checkout title when checked out %s and advanced %s', (checkedOut, advanced, id) => {
    expect(checkoutTitle(checkedOut, advanced).id).toBe(id);
  });

  it.each([
    ['revert', 'commitContext.toast.openRepositoryRevert'],
    ['revert-no-commit', 'commitContext.toast.openRepositoryRevert'],
    ['cherry-pick', 'commitContext.toast.openRepositoryCherryPick'],
    ['cherry-pick-no-commit', 'commitContext.toast.openRepositoryCherryPick'],
  ] as const)('a %s without a repository says %s', (kind, id) => {
    expect(openRepositoryForPick(kind).id).toBe(id);
  });
});
