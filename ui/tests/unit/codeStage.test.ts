import { describe, expect, it } from 'vitest';
import { dragBottomDock, dragRightDock, isCommitPanelCollapsed, fitStagePanes, stageView, unresolvedCount } from '../../src/commit/codeStageModel';
import { leastHistoryWidth } from '../../src/history/panel/historyPanelModel';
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

  // The stages of a 1024 px window with the sidebar at 300 and at 220 px, and of a 1440 px one.
  const least = leastHistoryWidth(56);
  const fold = { dockWidth: 72, foldDock: true, hideInspector: false };
  const keep = (dockWidth: number) => ({ dockWidth, foldDock: false, hideInspector: false });
  it.each([
    // stage width, dock (right, width, open), details shown, reopened -> how the panes share it
    [676, { right: true, width: 320, open: true }, true, false, fold],
    [756, { right: true, width: 320, open: true }, true, false, fold],
    // The person opened the folded dock again: the details step aside for it.
    [676, { right: true, width: 320, open: true }, true, true, { dockWidth: 320, foldDock: false, hideInspector: true }],
    // Room for the history beside both, as at 1440 px; a wider dock yields down to what leaves the history its room.
    [1092, { right: true, width: 320, open: true }, true, false, keep(320)],
    [1092, { right: true, width: 600, open: true }, true, false, keep(1092 - 4 - least - 300)],
    [1500, { right: true, width: 600, open: true }, true, false, keep(600)],
    // Without details the dock only yields, down to its least width, and never folds.
    [800, { right: true, width: 600, open: true }, false, false, keep(800 - 4 - least)],
    [600, { right: true, width: 600, open: true }, false, false, keep(320)],
    // Nothing to share: a dock already folded, the bottom dock, an unmeasured stage.
    [676, { right: true, width: 320, open: false }, true, false, keep(320)],
    [676, { right: false, width: 320, open: true }, true, false, keep(320)],
    [0, { right: true, width: 600, open: true }, true, false, keep(600)],
  ])('a %i px stage with the dock %o, details %s, reopened %s: %o', (width, dock, details, reopened, expected) => {
    const panes = fitStagePanes(width, least, dock, details, reopened);
    expect(panes).toEqual(expected);
    // An open right dock beside the details leaves the history its least width beside them at their floor.
    if (width > 0 && dock.right && dock.open && details && !panes.foldDock && !panes.hideInspector)
      expect(width - panes.dockWidth - 4 - 300).toBeGreaterThanOrEqual(least);
  });

  it('3 conflicts with 1 resolved leave 2 unresolved', () => {
    const conflict = (resolution: ConflictEntry['resolution']) => ({ resolution }) as ConflictEntry;
    expect(unresolvedCount([conflict(null), conflict('ours'), conflict(null)])).toBe(2);
  });
});
