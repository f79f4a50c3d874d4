import { describe, expect, it } from 'vitest';
import { dragBottomDock, dragRightDock, isCommitPanelCollapsed, stageView, unresolvedCount } from '../../src/commit/codeStageModel';
import type { ConflictEntry } from '../../src/session/mergeWorkspace/conflictModel';

describe('code stage', () => {
  it.each([
    ['/r/a', '/r/b', 'id', null, 'restoring'],
    ['/r/a', '/r/b', null, 'failed', 'welcome'],
    ['/r/a/', '/r/a', 'id', null, 'workspace'],
    [undefined, null, null, null, 'welcome'],
    [undefined, '/r/a', 'id', null, 'workspace'],
  ] as const)('tab %s, repository %s (%s, error %s) shows %s', (tab, path, id, error, view) => {
    expect(stageView(tab, path, id, error)).toBe(view);
  });

  it('collapses for a real commit, never for the uncommitted entry, and stays open once reopened', () => {
    expect(isCommitPanelCollapsed(true, 'abc', false)).toBe(true);
    expect(isCommitPanelCollapsed(true, 'WIP_NODE', false)).toBe(false);
    expect(isCommitPanelCollapsed(true, 'abc', true)).toBe(false);
    expect(isCommitPanelCollapsed(false, 'abc', false)).toBe(false);
  });

  it('dock handles clamp: 500 px left from 320 gives 600; up heightens to at most 480', () => {
    expect(dragRightDock(320, 1000, 500)).toBe(600);
    expect(dragRightDock(400, 100, 900)).toBe(320);
    expect(dragBottomDock(320, 700, 600)).toBe(420);
    expect(dragBottomDock(320, 700, 0)).toBe(480);
  });

  it('3 conflicts with 1 resolved leave 2 unresolved', () => {
    const conflict = (resolution: ConflictEntry['resolution']) => ({ resolution }) as ConflictEntry;
    expect(unresolvedCount([conflict(null), conflict('ours'), conflict(null)])).toBe(2);
  });
});
