import { describe, expect, it } from 'vitest';
import { centredScrollTop, nextPageSize, NO_ROWS, PREFETCH_ROWS, rowWindow, slotOf, wantsNextPage } from '../../src/history/panel/rowWindow';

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
});
