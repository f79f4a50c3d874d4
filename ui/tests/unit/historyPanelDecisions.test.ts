import { describe, expect, it } from 'vitest';
import type { HistoryEntry } from '../../src/session/history/historyEntries';
import type { RevealRequest } from '../../src/session/history/historyStore';
import { panelKeyAction, takesKey, type PanelKey, type PanelKeyState } from '../../src/history/panel/panelKeys';
import { revealStep, type RevealState } from '../../src/history/panel/revealModel';
import { latestTarget, matchedRefsMessage, selectionHelp, selectionPosition } from '../../src/history/panel/selectionBannerModel';
import { NAVIGATION_PAGE_ROWS } from '../../src/history/panel/historyPanelModel';
import { listingPositionOfRow, listPlacement } from '../../src/history/panel/listPlacement';

const entry = (id: string, extra: Partial<HistoryEntry> = {}): HistoryEntry => ({
  id,
  summary: id,
  refs: [],
  parents: [],
  isMerge: false,
  timestamp: 0,
  isWip: false,
  isAiAuthored: false,
  ...extra,
});

describe('selection banner', () => {
  it.each([
    ['the selection is the base', 'b', 'b', false, 'historyPanel.selection.isCompareBaseHelp'],
    // A base that is also measured still says it is the base.
    ['the base, measured', 'b', 'b', true, 'historyPanel.selection.isCompareBaseHelp'],
    ['measured against a shown base', 'a', 'b', true, 'historyPanel.selection.comparingDirectionalHelp'],
    ['a base the view does not show', 'a', 'b', false, 'historyPanel.selection.comparingHelp'],
    ['no base', 'a', null, false, 'historyPanel.selection.defaultHelp'],
  ])('help when %s', (_name, selected, base, measured, id) => {
    expect(selectionHelp(selected, base, measured).id).toBe(id);
  });

  it('counts the position in the whole listing, past the rows above the held window', () => {
    expect(selectionPosition(0, 0, 1)).toBe('1 / 1');
    expect(selectionPosition(120_000, 4, 250_000)).toBe('120005 / 250000');
  });

  it.each([
    ['visible', 1, 'historyPanel.selection.visibleRefSingular'],
    ['visible', 2, 'historyPanel.selection.visibleRefPlural'],
    ['hidden', 1, 'historyPanel.selection.hiddenRefSingular'],
    ['hidden', 7, 'historyPanel.selection.hiddenRefPlural'],
  ] as const)('%s refs: %i', (shown, count, id) => {
    expect(matchedRefsMessage(shown, count).id).toBe(id);
  });

  it.each([
    ['a window below the listing start goes to the start', 500, ['x', 'y'], { edge: 'start' }],
    ['a window at the start selects its first row', 0, ['x', 'y'], { select: 'x' }],
    ['an empty list goes nowhere', 0, [], null],
  ])('latest: %s', (_name, start, ids, expected) => {
    expect(latestTarget(start, ids)).toEqual(expected);
  });
});

describe('panel keys', () => {
  const press = (key: string, extra: Partial<PanelKey> = {}): PanelKey => ({
    key,
    code: '',
    altKey: false,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    editing: false,
    ...extra,
  });
  const state = (extra: Partial<PanelKeyState> = {}): PanelKeyState => ({
    selectedIndex: 0,
    count: 10,
    filtering: false,
    hasMore: false,
    windowStart: 0,
    covered: false,
    ...extra,
  });

  it.each([
    // The list's ends: past the held window the key asks the store for the listing's end.
    ['End with more below', press('End'), state({ hasMore: true }), { kind: 'edge', edge: 'end' }],
    ['End at the loaded end', press('End'), state(), { kind: 'select', index: 9 }],
    ['Home with a window below the start', press('Home'), state({ windowStart: 400, selectedIndex: 3 }), { kind: 'edge', edge: 'start' }],
    ['Home at the start', press('Home'), state({ selectedIndex: 5 }), { kind: 'select', index: 0 }],
    // A filtered list is only what it holds: its ends are its own.
    ['End while filtering', press('End'), state({ hasMore: true, filtering: true }), { kind: 'select', index: 9 }],
    ['ArrowDown on the last row stays', press('ArrowDown'), state({ selectedIndex: 9 }), { kind: 'select', index: 9 }],
    ['ArrowUp on the first row stays', press('ArrowUp'), state({ selectedIndex: 0 }), { kind: 'select', index: 0 }],
    ['PageDown near the end clamps', press('PageDown'), state({ selectedIndex: 8 }), { kind: 'select', index: 9 }],
    ['PageDown pages', press('PageDown'), state({ count: 100 }), { kind: 'select', index: NAVIGATION_PAGE_ROWS }],
    ['ArrowDown in an empty list', press('ArrowDown'), state({ count: 0, selectedIndex: -1 }), { kind: 'select', index: -1 }],
    ['Enter steps through matches', press('Enter'), state({ filtering: true }), { kind: 'stepMatch', step: 1 }],
    ['Shift+F3 steps back', press('F3', { shiftKey: true }), state({ filtering: true }), { kind: 'stepMatch', step: -1 }],
    ['Enter without a filter', press('Enter'), state(), { kind: 'none' }],
    ['slash focuses the filter', press('/'), state(), { kind: 'focusFilter' }],
    ['the keypad slash too', press('Divide', { code: 'NumpadDivide' }), state(), { kind: 'focusFilter' }],
    ['slash over an open menu still focuses the filter', press('/'), state({ covered: true }), { kind: 'focusFilter' }],
    ['slash typed in a field', press('/', { editing: true }), state(), { kind: 'none' }],
    ['B toggles the base', press('B', { shiftKey: true }), state(), { kind: 'toggleCompareBase' }],
    ['g goes to the base', press('g'), state(), { kind: 'goToCompareBase' }],
    ['s swaps', press('s'), state(), { kind: 'swapCompareBase' }],
    ['Ctrl+S is not the panel’s', press('s', { ctrlKey: true }), state(), { kind: 'none' }],
    ['keys over an open menu or popover', press('ArrowDown'), state({ covered: true }), { kind: 'none' }],
    ['keys typed in a field', press('b', { editing: true }), state(), { kind: 'none' }],
    ['Escape', press('Escape'), state(), { kind: 'escape' }],
  ])('%s', (_name, key, at, expected) => {
    expect(panelKeyAction(key, at)).toEqual(expected);
  });

  it('leaves Escape’s default to others, and takes the keys it acts on', () => {
    expect(takesKey({ kind: 'escape' })).toBe(false);
    expect(takesKey({ kind: 'none' })).toBe(false);
    expect(takesKey({ kind: 'select', index: -1 })).toBe(true);
  });
});

describe('reveal requests', () => {
  const request = (extra: Partial<RevealRequest> = {}): RevealRequest => ({
    nonce: 1,
    behavior: 'smooth',
    commitId: null,
    refName: null,
    allowScopeExpand: false,
    ...extra,
  });
  const held = [entry('c1', { refs: ['refs/heads/main'], position: 0 }), entry('c2', { refs: ['refs/remotes/origin/topic'], position: 1 })];
  const window = [entry('c500', { position: 500 }), entry('c501', { position: 501 })];
  const state = (extra: Partial<RevealState> = {}): RevealState => ({
    entries: held,
    scopeAll: false,
    loading: false,
    loadingMore: false,
    hasMore: false,
    widened: false,
    jumped: false,
    ...extra,
  });

  it.each([
    ['a held commit', request({ commitId: 'c2', behavior: 'instant' }), state(), { kind: 'jump', id: 'c2', behavior: 'auto' }],
    ['a ref by its short name', request({ refName: 'origin/topic' }), state(), { kind: 'jump', id: 'c2', behavior: 'smooth' }],
    ['a ref by its full name', request({ refName: 'refs/heads/main' }), state(), { kind: 'jump', id: 'c1', behavior: 'smooth' }],
    ['a ref beyond the current scope widens it', request({ refName: 'refs/heads/other', allowScopeExpand: true }), state(), { kind: 'widen' }],
    // Widening once: a request whose ref still is not there after that is not found.
    [
      'a ref the wider scope lacks',
      request({ refName: 'refs/heads/other', allowScopeExpand: true }),
      state({ widened: true }),
      { kind: 'notFound', label: 'other' },
    ],
    [
      'all branches already shown',
      request({ refName: 'refs/heads/other', allowScopeExpand: true }),
      state({ scopeAll: true }),
      { kind: 'notFound', label: 'other' },
    ],
    ['a commit below the loaded pages', request({ commitId: 'deadbeefcafe' }), state({ hasMore: true }), { kind: 'load', commitId: 'deadbeefcafe' }],
    ['a commit above a window read deep in the listing', request({ commitId: 'c1' }), state({ entries: window }), { kind: 'load', commitId: 'c1' }],
    ['a commit read at its place once', request({ commitId: 'deadbeefcafe' }), state({ hasMore: true, jumped: true, loadingMore: true }), { kind: 'wait' }],
    ['a commit the listing lacks', request({ commitId: 'deadbeefcafe', missing: true }), state({ hasMore: true }), { kind: 'notFound', label: 'deadbee' }],
    ['nothing more to come', request({ commitId: 'deadbeefcafe' }), state(), { kind: 'notFound', label: 'deadbee' }],
    ['the history still loading', request({ commitId: 'deadbeefcafe' }), state({ entries: [], loading: true }), { kind: 'wait' }],
    ['neither commit nor ref', request(), state(), { kind: 'notFound', label: 'the requested commit' }],
  ])('%s', (_name, asked, at, expected) => {
    expect(revealStep(asked, at)).toEqual(expected);
  });
});

describe('list placement', () => {
  const wip = entry('wip', { isWip: true });
  // A window read deep in a 250,000-commit listing, under the uncommitted-changes row.
  const deep = [wip, entry('c1000', { position: 1000 }), entry('c1001', { position: 1001 })];
  const top = [entry('c0', { position: 0 }), entry('c1', { position: 1 })];

  it.each([
    ['a window deep in the listing', deep, deep, false, 250_000, { leadingRows: 1000, trailingRows: 248_998, wipRows: 1, listedRows: 250_000 + 1 }],
    ['the first page', top, top, false, 2, { leadingRows: 0, trailingRows: 0, wipRows: 0, listedRows: 2 }],
    ['a listing of unknown size', top, top, false, null, { leadingRows: 0, trailingRows: 0, wipRows: 0, listedRows: 2 }],
    // Filtered, the list is only its matches: nothing placed around them.
    ['a filtered window', deep, deep.slice(1, 2), true, 250_000, { leadingRows: 0, trailingRows: 0, wipRows: 0, listedRows: 1 }],
  ])('%s', (_name, entries, visible, filtering, size, expected) => {
    expect(listPlacement(entries, visible, filtering, size)).toEqual(expected);
  });

  it('maps rows of the extent to listing positions around the uncommitted row', () => {
    const placement = listPlacement(deep, deep, false, 250_000);
    expect(listingPositionOfRow(0, placement)).toBe(0);
    expect(listingPositionOfRow(999, placement)).toBe(999);
    // Below the window the extent holds the uncommitted row too, one more than the listing.
    expect(listingPositionOfRow(1003, placement)).toBe(1002);
    expect(listingPositionOfRow(250_000, placement)).toBe(249_999);
  });
});
