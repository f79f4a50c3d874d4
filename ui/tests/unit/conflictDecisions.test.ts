import { describe, expect, it } from 'vitest';
import { buildConflictActionDialog, conflictOperationLabel, conflictProgress, explanationAfterWord } from '../../src/rewrite/conflicts/conflictDecisions';
import { selectionText, wholeSideLabel } from '../../src/rewrite/conflicts/lensModel';

describe('conflict decisions', () => {
  it.each([
    ['cherry-pick', 'Cherry-pick'],
    ['revert', 'Revert'],
    ['rebase', 'Rebase'],
    ['merge', 'Merge'],
    ['none', 'Conflict'],
  ])('%s is labelled %s', (operation, label) => {
    expect(conflictOperationLabel(operation)).toBe(label);
  });

  it.each([
    [
      'one of three resolved',
      [{ resolution: 'ours' }, { resolution: null }, { resolution: null }],
      'merge',
      { resolvedCount: 1, total: 3, allResolved: false, nextUnresolvedIndex: 1, listUnavailable: false },
    ],
    ['all resolved', [{ resolution: 'manual' }, { resolution: 'theirs' }], 'rebase', { allResolved: true, percent: 100, nextUnresolvedIndex: -1 }],
    ['operation without files', [], 'rebase', { total: 0, allResolved: false, percent: 0, listUnavailable: true }],
    ['nothing going on', [], 'none', { listUnavailable: false }],
  ])('%s', (_name, conflicts, operation, expected) => {
    expect(conflictProgress(conflicts, operation)).toMatchObject(expected);
  });

  it('a third resolved fills a third of the bar', () => {
    expect(conflictProgress([{ resolution: 'ours' }, { resolution: null }, { resolution: null }], 'merge').percent).toBeCloseTo(33.33, 1);
  });

  it('a rebase abort names the operation and the working tree, and is high risk', () => {
    const dialog = buildConflictActionDialog({
      pendingAction: 'abort',
      operation: 'rebase',
      currentRef: null,
      incomingRef: null,
      resolvedCount: 1,
      totalConflicts: 2,
    });
    expect(dialog).toMatchObject({ title: 'Abort Rebase', confirmLabel: 'Abort Rebase', danger: true, riskLevel: 'high' });
    expect(dialog.details).toEqual([
      { label: 'Current ref', value: 'HEAD' },
      { label: 'Operation', value: 'Working tree' },
      { label: 'Resolved files', value: '1 / 2' },
    ]);
    expect(dialog.infoBoxes[0].items[1]).toBe('Incoming = MERGE_HEAD. This is the commit or branch being brought into the current one.');
    expect(dialog.infoBoxes[2].items[0]).toBe('The active rebase will be aborted.');
  });

  it('a merge continue shows the incoming ref and is medium risk', () => {
    const dialog = buildConflictActionDialog({
      pendingAction: 'continue',
      operation: 'merge',
      currentRef: 'main',
      incomingRef: 'topic',
      resolvedCount: 2,
      totalConflicts: 2,
    });
    expect(dialog).toMatchObject({ title: 'Continue Merge', danger: false, riskLevel: 'medium' });
    expect(dialog.details[1]).toEqual({ label: 'Incoming ref', value: 'topic' });
    expect(dialog.infoBoxes[2].tone).toBe('success');
  });

  it('drops the coloured word from its sentence', () => {
    expect(explanationAfterWord('Current is main.', 'Current')).toBe('is main.');
    expect(explanationAfterWord('Base is the common ancestor.', 'Base')).toBe('is the common ancestor.');
  });
});

describe('three-way lens texts', () => {
  it.each([
    ['ours', true, true, 'Staging current...'],
    ['theirs', true, false, 'Staging incoming...'],
    ['ours', false, true, 'Current selected'],
    ['theirs', false, true, 'Incoming selected'],
    ['ours', false, false, 'Use current version'],
    ['theirs', false, false, 'Use incoming version'],
  ] as const)('a whole %s side, staging %s, chosen %s, reads %s', (side, staging, chosen, text) => {
    expect(wholeSideLabel(side, staging, chosen).defaultMessage).toBe(text);
  });

  it.each([
    ['ours', 'Current (HEAD) is selected for this file.'],
    ['theirs', 'Incoming (MERGE_HEAD) is selected for this file.'],
    ['manual', 'Manual merge result is selected for this file.'],
    [null, 'Choose Current, Incoming, Manual, or AI to stage the resolution.'],
  ] as const)('resolution %s reads %s', (resolution, text) => {
    expect(selectionText(resolution).defaultMessage).toBe(text);
  });
});
