// The history store's decisions about places in a listing: where a jump lands, which page a
// scroll asks for, whether more follows a placed page, and what of the selection goes with the
// uncommitted entry.
import { describe, expect, it } from 'vitest';
import { placePage, WIP_NODE_ID, type HistoryEntry } from '../../src/session/history/historyEntries';
import { choicesWithoutWip, jumpLanding, moreAfterPlaced, placeToRead, reachedTarget } from '../../src/session/history/historyPlaces';

// Entry n sits at place n of its listing and was made n minutes before the newest (seconds 6000).
const entry = (n: number, token = true): HistoryEntry => ({
  id: `c${n}`,
  summary: '',
  refs: [],
  parents: [],
  isMerge: false,
  timestamp: (6000 - n * 60) * 1000,
  isWip: false,
  isAiAuthored: false,
  position: n,
  ...(token ? { pageToken: `walk:${n + 1}:c${n}:s:rALL` } : {}),
});
const run = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => entry(from + index));

describe('where a jump lands', () => {
  it.each([
    { name: 'a commit the window holds', real: run(0, 9), target: { commitId: 'c4' }, atEnd: false, lands: 'c4' },
    { name: 'a commit it does not hold', real: run(0, 9), target: { commitId: 'c40' }, atEnd: false, lands: undefined },
    { name: 'a time inside the window: the first entry made at or before it', real: run(0, 9), target: { time: 6000 - 3.5 * 60 }, atEnd: false, lands: 'c4' },
    { name: 'a time newer than a window at the top: the newest entry', real: run(0, 9), target: { time: 9000 }, atEnd: false, lands: 'c0' },
    // The window begins further down: the listing may pass the time above it.
    { name: 'a time newer than a window further down: not held', real: run(20, 29), target: { time: 9000 }, atEnd: false, lands: undefined },
    { name: 'a time older than the window, with more below: not held', real: run(0, 9), target: { time: 10 }, atEnd: false, lands: undefined },
    { name: 'a time older than the whole listing, at its end: the last entry', real: run(0, 9), target: { time: 10 }, atEnd: true, lands: 'c9' },
    { name: 'the start, with a window at the top', real: run(0, 9), target: { edge: 'start' as const }, atEnd: false, lands: 'c0' },
    { name: 'the start, with a window further down', real: run(20, 29), target: { edge: 'start' as const }, atEnd: true, lands: undefined },
    { name: 'the end, with the listing at its end', real: run(20, 29), target: { edge: 'end' as const }, atEnd: true, lands: 'c29' },
    { name: 'the end, with more below', real: run(0, 9), target: { edge: 'end' as const }, atEnd: false, lands: undefined },
    { name: 'the end of an empty listing', real: [], target: { edge: 'end' as const }, atEnd: true, lands: undefined },
  ])('$name', ({ real, target, atEnd, lands }) => {
    expect(jumpLanding(real, target, atEnd)?.id).toBe(lands);
  });

  it.each([
    { name: 'a time inside the page', target: { time: 6000 - 22 * 60 }, lands: 'c22' },
    { name: 'a time newer than the page', target: { time: 9000 }, lands: 'c20' },
    { name: 'a time older than the page: its last entry', target: { time: 10 }, lands: 'c29' },
  ])('in a page read at the place of $name', ({ target, lands }) => {
    expect(jumpLanding(run(20, 29), target, false, true)?.id).toBe(lands);
  });
});

describe('which page a scroll to a place reads', () => {
  it.each([
    { name: 'a place the window holds', position: 5, real: run(0, 99), hasMore: true, from: null },
    { name: 'a place before the listing', position: -1, real: run(0, 99), hasMore: true, from: null },
    { name: 'a place below the window: the whole page around it', position: 2345, real: run(0, 99), hasMore: true, from: 2000 },
    { name: 'a place above a window further down', position: 1500, real: run(5000, 5099), hasMore: true, from: 1000 },
    { name: "a place past the window, in the page of the window's start, with more", position: 150, real: run(0, 99), hasMore: true, from: 0 },
    // The listing ended inside the window: the place lies past its end.
    { name: "a place past the window, in the page of the window's start, at the end", position: 150, real: run(0, 99), hasMore: false, from: null },
    { name: 'any place of an empty window', position: 10, real: [], hasMore: false, from: 0 },
  ])('$name', ({ position, real, hasMore, from }) => {
    expect(placeToRead(position, real, hasMore, 1000)).toBe(from);
  });
});

describe('whether more follows a placed page', () => {
  it.each([
    { name: 'a page far below, not the last', window: run(0, 9), page: run(500, 509), pageEnds: false, hadMore: false, more: true },
    { name: 'a page far below that ends the listing', window: run(0, 9), page: run(500, 504), pageEnds: true, hadMore: true, more: false },
    {
      name: 'a page far below whose last entry has no token',
      window: run(0, 9),
      page: [...run(500, 508), entry(509, false)],
      pageEnds: false,
      hadMore: true,
      more: false,
    },
    { name: 'a page joined below the window: the page tells', window: run(0, 9), page: run(8, 14), pageEnds: true, hadMore: true, more: false },
    { name: 'a page joined above the window: the window told', window: run(10, 19), page: run(5, 9), pageEnds: true, hadMore: true, more: true },
    { name: 'a page joined above the window at its end: the window told', window: run(10, 19), page: run(5, 9), pageEnds: false, hadMore: false, more: false },
  ])('$name', ({ window, page, pageEnds, hadMore, more }) => {
    expect(moreAfterPlaced(placePage(window, page), page, pageEnds, hadMore)).toBe(more);
  });

  it('a page joined above a window at the limit drops its bottom: more follows again', () => {
    const page = run(5, 9);
    const placed = placePage(run(10, 19), page, 10);
    expect(placed.droppedBottom).toBe(true);
    expect(moreAfterPlaced(placed, page, true, false)).toBe(true);
  });
});

describe('whether paging on reached its target', () => {
  it.each([
    { name: 'a commit the window holds', target: { commitId: 'c3' }, hasMore: true, reached: true },
    { name: 'a commit further down', target: { commitId: 'c30' }, hasMore: true, reached: false },
    { name: 'a time the last entry reaches back to (milliseconds)', target: { time: (6000 - 9 * 60) * 1000 }, hasMore: true, reached: true },
    { name: 'a time older than the last entry', target: { time: 1000 }, hasMore: true, reached: false },
    { name: 'the end, with more below', target: {}, hasMore: true, reached: false },
    { name: 'the end, reached', target: {}, hasMore: false, reached: true },
  ])('$name', ({ target, hasMore, reached }) => {
    expect(reachedTarget(run(0, 9), hasMore, target)).toBe(reached);
  });

  it('an empty window reaches no time', () => {
    expect(reachedTarget([], false, { time: 0 })).toBe(false);
  });
});

describe('the selection once the uncommitted entry goes', () => {
  it.each([
    { name: 'nothing of it chosen', choices: { selectedCommitId: 'c1', selectedCommitIds: ['c1'], compareBaseCommitId: 'c2' }, update: {} },
    {
      name: 'selected alone',
      choices: { selectedCommitId: WIP_NODE_ID, selectedCommitIds: [WIP_NODE_ID], compareBaseCommitId: null },
      update: { selectedCommitId: null, selectedCommitIds: [] },
    },
    {
      name: 'one of several selected, and the comparison base',
      choices: { selectedCommitId: 'c1', selectedCommitIds: ['c3', WIP_NODE_ID, 'c1'], compareBaseCommitId: WIP_NODE_ID },
      update: { compareBaseCommitId: null, selectedCommitIds: ['c3', 'c1'] },
    },
  ])('$name', ({ choices, update }) => {
    expect(choicesWithoutWip(choices)).toEqual(update);
  });
});
