import { describe, expect, it } from 'vitest';
import {
  anchorScrollTop,
  centredScrollTop,
  rowBeyondWindow,
  scrollAnchor,
  nextPageSize,
  NO_ROWS,
  PREFETCH_ROWS,
  ROWS_PER_FRAME,
  rowWindow,
  sameWindow,
  slotOf,
  towardWindow,
  viewportRows,
  wantsNextPage,
  type RowWindow,
} from '../../src/history/panel/rowWindow';

describe('row window', () => {
  it('holds the rows in the viewport and the overscan around it, at the top, deep down and at the end', () => {
    // 26 px rows, a 780 px viewport (30 rows) and 520 px (20 rows) of overscan on each side: 71 slots.
    const cases: Array<[string, number, number, { first: number; last: number }]> = [
      ['top', 0, 100_000, { first: 0, last: 70 }],
      ['a row and a half down', 39, 100_000, { first: 0, last: 70 }],
      ['deep', 26 * 60_000, 100_000, { first: 59_980, last: 60_050 }],
      ['at the end', 26 * (100_000 - 30), 100_000, { first: 99_929, last: 99_999 }],
      ['a list shorter than its viewport', 0, 7, { first: 0, last: 6 }],
      ['scrolled past a list that shrank', 26 * 5000, 100, { first: 29, last: 99 }],
    ];
    for (const [name, top, count, expected] of cases) expect([name, rowWindow(top, 780, count, 26, 520)]).toEqual([name, { ...expected, slots: 71 }]);
    expect(rowWindow(0, 780, 0, 26, 520)).toEqual(NO_ROWS);
    // A viewport not measured yet still shows a row's worth.
    expect(rowWindow(0, 0, 10, 26, 0)).toEqual({ first: 0, last: 1, slots: 2 });
  });

  it('gives each row of a moving window a slot of its own, the one a row leaving at the other end frees', () => {
    for (const top of [0, 26 * 10, 26 * 10 + 13, 26 * 5000, 26 * 99_990]) {
      const window = rowWindow(top, 780, 100_000, 26, 520);
      const moved = rowWindow(top + 26 * 7, 780, 100_000, 26, 520);
      const slots = (w: typeof window) => Array.from({ length: w.last - w.first + 1 }, (_, row) => slotOf(w, w.first + row));
      expect(new Set(slots(window)).size).toBe(window.last - window.first + 1);
      // The same slots in use after the move: elements change rows, none is made or removed.
      expect([...slots(moved)].sort((a, b) => a - b)).toEqual([...slots(window)].sort((a, b) => a - b));
    }
  });

  it('after a scroll holds the viewport at once and fills the overscan a few rows a frame, down, up, far and at the end', () => {
    // 26 px rows, 780 px viewport, 520 px overscan; from one scroll position to another.
    const cases: Array<[string, number, number, number]> = [
      ['a wheel step down', 26 * 5000, 26 * 5000 + 600, 100_000],
      ['a wheel step up', 26 * 5000, 26 * 5000 - 600, 100_000],
      ['a jump far down', 0, 26 * 60_000, 100_000],
      ['a jump back to the top', 26 * 60_000, 0, 100_000],
      ['a step onto the end', 26 * (100_000 - 40), 26 * (100_000 - 30), 100_000],
    ];
    for (const [name, from, to, count] of cases) {
      const target = rowWindow(to, 780, count, 26, 520);
      const viewport = viewportRows(to, 780, count, 26);
      let shown: RowWindow = rowWindow(from, 780, count, 26, 520);
      // The frame of the scroll moves no further than the viewport needs.
      const needed = towardWindow(shown, target, viewport, count, 0);
      expect([name, needed.first <= viewport.first && needed.last >= viewport.last]).toEqual([name, true]);
      const jumped = Math.abs(target.first - shown.first) >= target.slots;
      if (!jumped) expect([name, Math.abs(needed.first - shown.first)]).toEqual([name, Math.max(0, viewport.last - shown.last, shown.first - viewport.first)]);
      shown = needed;
      let frames = 0;
      while (!sameWindow(shown, target)) {
        const next = towardWindow(shown, target, viewport, count, ROWS_PER_FRAME);
        expect([name, Math.abs(next.first - shown.first) <= ROWS_PER_FRAME, next.first <= viewport.first && next.last >= viewport.last, next.slots]).toEqual([
          name,
          true,
          true,
          71,
        ]);
        shown = next;
        frames += 1;
        expect(frames).toBeLessThan(20);
      }
    }
  });

  it('a first window, a resized viewport or an empty list take the target whole', () => {
    const target = rowWindow(26 * 100, 780, 1000, 26, 520);
    const viewport = viewportRows(26 * 100, 780, 1000, 26);
    expect(towardWindow(NO_ROWS, target, viewport, 1000, 0)).toEqual(target);
    expect(towardWindow(rowWindow(0, 400, 1000, 26, 520), target, viewport, 1000, 0)).toEqual(target);
    expect(towardWindow(target, NO_ROWS, viewportRows(0, 780, 0, 26), 0, ROWS_PER_FRAME)).toEqual(NO_ROWS);
  });

  it('centres a row, and stays within the list at both ends', () => {
    expect(centredScrollTop(1000, 780, 100_000, 26)).toBe(26 * 1000 - (780 - 26) / 2);
    expect(centredScrollTop(3, 780, 100_000, 26)).toBe(0);
    expect(centredScrollTop(99_999, 780, 100_000, 26)).toBe(26 * 100_000 - 780);
    expect(centredScrollTop(2, 780, 5, 26)).toBe(0);
  });

  it('asks for the next page while many rows still lie below, in pages that grow to the largest', () => {
    expect(wantsNextPage({ first: 0, last: 49, slots: 50 }, 100)).toBe(true);
    expect(wantsNextPage({ first: 0, last: 49, slots: 50 }, 50 + PREFETCH_ROWS)).toBe(false);
    expect(wantsNextPage({ first: 0, last: 49, slots: 50 }, 49 + PREFETCH_ROWS)).toBe(true);
    expect(wantsNextPage(NO_ROWS, 0)).toBe(false);
    const sizes: number[] = [];
    for (let count = 100; count < 100_000; count += sizes.at(-1)!) sizes.push(nextPageSize(count, 100, 1000));
    expect(sizes.slice(0, 6)).toEqual([100, 100, 150, 225, 338, 507]);
    expect(Math.max(...sizes)).toBe(1000);
    // A hundred-odd pages through 100,000 commits, not a thousand.
    expect(sizes.length).toBeLessThan(120);
  });

  // 26 px rows, a 260 px viewport, 1,000 rows held from row 5,000 of a longer list.
  it.each([
    { name: 'inside the held rows', top: 5_100 * 26, beyond: null },
    { name: 'partly over the held rows from above', top: 4_995 * 26, beyond: null },
    { name: 'partly over the held rows from below', top: 5_995 * 26, beyond: null },
    { name: 'wholly above them', top: 4_000 * 26 + 13, beyond: 4_000 },
    { name: 'wholly below them', top: 6_000 * 26, beyond: 6_000 },
    { name: 'at the top of the list', top: 0, beyond: 0 },
  ])('a viewport $name stands beyond the window at row $beyond', ({ top, beyond }) => {
    expect(rowBeyondWindow(top, 260, 26, 5_000, 1_000)).toBe(beyond);
  });

  it('keeps the row at the top where it is in the whole list while the held rows move around it', () => {
    const rows = (from: number, to: number) => Array.from({ length: to - from }, (_, index) => ({ id: `c${from + index}` }));
    const anchor = scrollAnchor(5_500 * 26 + 7, rows(5_000, 6_000), 26, 5_000);
    expect(anchor).toEqual({ id: 'c5500', index: 5_500, offset: 7 });
    // A page above joins (the window now begins 1,000 rows higher): the row stands where it stood.
    expect(anchorScrollTop(anchor, rows(4_000, 6_000), 26, 4_000)).toBeNull();
    // Its top let go past the entry limit: still where it stood.
    expect(anchorScrollTop(anchor, rows(5_200, 6_200), 26, 5_200)).toBeNull();
    // An uncommitted row came in above a window at the top: the list moves down by it.
    expect(anchorScrollTop({ id: 'c3', index: 3, offset: 7 }, [{ id: 'WIP' }, ...rows(0, 10)], 26, 0)).toBe(4 * 26 + 7);
    // A window placed elsewhere no longer holds it: the scroll position stays as the person left it.
    expect(anchorScrollTop(anchor, rows(120_000, 121_000), 26, 120_000)).toBeNull();
  });
});
