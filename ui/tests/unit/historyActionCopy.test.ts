import { describe, expect, it } from 'vitest';
import type { IntlShape } from 'react-intl';
import { historyActionCopy, openRepositoryFirst, shortHead } from '../../src/rewrite/historyActionCopy';
import type { PendingKind } from '../../src/rewrite/pendingAction';

// Shows each text as its id and the values it was given, so a test reads which text was chosen.
const t = ((descriptor: { id: string }, values?: Record<string, unknown>) =>
  values ? `${descriptor.id}(${Object.values(values).join(',')})` : descriptor.id) as unknown as IntlShape['formatMessage'];

describe('history action copy', () => {
  it.each([
    // kind, local changes, risk, tone after, description id
    ['rebase', false, 'medium', 'warning', 'commitContext.dialog.rebase.description'],
    ['merge', false, 'medium', 'info', 'commitContext.dialog.merge.description'],
    ['merge', true, 'high', 'info', 'commitContext.dialog.merge.description'],
    ['reset-soft', true, 'low', 'info', 'commitContext.dialog.softReset.description'],
    ['reset-mixed', true, 'medium', 'warning', 'commitContext.dialog.reset.description'],
    ['reset-hard', false, 'high', 'danger', 'commitContext.dialog.hardReset.description'],
    ['cherry-pick', false, 'medium', 'info', 'commitContext.dialog.cherryPick.description'],
    ['cherry-pick-no-commit', false, 'medium', 'warning', 'commitContext.dialog.cherryPickNoCommit.description'],
    ['revert', false, 'medium', 'info', 'commitContext.dialog.revert.description'],
    ['revert-no-commit', true, 'medium', 'warning', 'commitContext.dialog.revertNoCommit.description'],
  ] as const)('%s with local changes %s is %s risk', (kind, hasLocalChanges, risk, tone, description) => {
    const copy = historyActionCopy(t, { kind, current: 'main', sha: 'abc1234', summary: 'Fix it', hasLocalChanges });
    expect(copy.risk).toBe(risk);
    expect(copy.boxes.at(-1)?.tone).toBe(tone);
    expect(copy.description).toBe(`${description}(main,abc1234)`);
    // The current ref always leads, then the commit the action is about.
    expect(copy.details[0]).toEqual({ label: 'commitContext.detail.currentRef', value: 'main' });
    expect(copy.details[1].value).toBe('abc1234 Fix it');
  });

  it.each([
    ['merge', 'commitContext.badge.guardedMerge'],
    ['rebase', 'commitContext.badge.repositoryAction'],
    ['reset-hard', 'commitContext.badge.repositoryAction'],
    ['revert', 'commitContext.badge.repositoryAction'],
  ] as const)('%s carries the badge %s', (kind, badge) => {
    expect(historyActionCopy(t, { kind, current: 'main', sha: 'abc1234', summary: '', hasLocalChanges: false }).badge).toBe(badge);
  });

  it.each([
    ['rebase', 'commitContext.toast.openRepositoryRebase'],
    ['reset-soft', 'commitContext.toast.openRepositoryReset'],
    ['reset-hard', 'commitContext.toast.openRepositoryReset'],
    ['merge', 'commitContext.toast.openRepositoryRunAction'],
    ['revert-no-commit', 'commitContext.toast.openRepositoryRunAction'],
  ] as [PendingKind, string][])('confirming %s without a repository says %s', (kind, id) => {
    expect(openRepositoryFirst(kind).id).toBe(id);
  });

  it.each([
    ['refs/heads/feature/x', 'feature/x'],
    ['refs/remotes/origin/main', 'origin/main'],
    ['refs/tags/v1', 'v1'],
    ['main', 'main'],
    [null, null],
  ])('the head %s reads as %s', (head, shown) => {
    expect(shortHead(head)).toBe(shown);
  });
});
