// Which rows of a list of equal rows lie in and around its viewport, where to scroll to centre a
// row, and when to ask for the next page: arithmetic on the row height, so neither a scroll nor a
// longer list costs more at 100,000 rows than at 100.

export interface RowWindow {
  /** First and last row to render (last < first when there are none). */
  first: number;
  last: number;
  /**
   * How many rows a window holds at most. A row's place among them is its index modulo this
   * count, and it stays while the window moves: the rows that leave at one end give their elements
   * to the rows that come in at the other, so a scroll changes elements instead of making them.
   */
  slots: number;
}

export const NO_ROWS: RowWindow = { first: 0, last: -1, slots: 1 };

/** The rows within `overscanPx` above and below the viewport, always `slots` of them when the list has as many. */
export function rowWindow(scrollTop: number, viewportHeight: number, count: number, rowHeight: number, overscanPx: number): RowWindow {
  if (count <= 0 || rowHeight <= 0) return NO_ROWS;
  const slots = Math.ceil((Math.max(viewportHeight, rowHeight) + 2 * overscanPx) / rowHeight) + 1;
  const first = Math.max(0, Math.min(count - slots, Math.floor((scrollTop - overscanPx) / rowHeight)));
  return { first, last: Math.min(count - 1, first + slots - 1), slots };
}

/** The rows that lie at least partly in the viewport (last < first when there are none). */
export function viewportRows(scrollTop: number, viewportHeight: number, count: number, rowHeight: number): { first: number; last: number } {
  if (count <= 0 || rowHeight <= 0) return { first: 0, last: -1 };
  const first = Math.max(0, Math.min(count - 1, Math.floor(scrollTop / rowHeight)));
  return { first, last: Math.max(first, Math.min(count - 1, Math.ceil((scrollTop + viewportHeight) / rowHeight) - 1)) };
}

/** Rows a frame moves the window beyond those the viewport needs at once. */
export const ROWS_PER_FRAME = 12;

/**
 * The window to draw now on the way from `current` to `target`: every row of the viewport at once,
 * and otherwise at most `step` rows further toward the target. A wheel step that brings a screenful
 * of rows then draws the few the overscan did not hold yet in its own frame, and refills the
 * overscan over the next frames instead of drawing all of it in one.
 */
export function towardWindow(current: RowWindow, target: RowWindow, viewport: { first: number; last: number }, count: number, step: number): RowWindow {
  if (target.last < target.first || current.last < current.first || current.slots !== target.slots || viewport.last < viewport.first) return target;
  const { slots } = target;
  const moved = current.first + Math.max(-step, Math.min(step, target.first - current.first));
  const first = Math.max(0, Math.min(Math.max(0, count - slots), Math.max(viewport.last - slots + 1, Math.min(viewport.first, moved))));
  return { first, last: Math.min(count - 1, first + slots - 1), slots };
}

export const sameWindow = (a: RowWindow, b: RowWindow) => a.first === b.first && a.last === b.last && a.slots === b.slots;

/** The key of row `index` in `window`: its place among the window's slots. */
export const slotOf = (window: RowWindow, index: number) => index % window.slots;

/** The scroll position that puts row `index` in the middle of the viewport, within the list. */
export function centredScrollTop(index: number, viewportHeight: number, count: number, rowHeight: number): number {
  const max = Math.max(0, count * rowHeight - viewportHeight);
  return Math.min(max, Math.max(0, index * rowHeight - (viewportHeight - rowHeight) / 2));
}

/** Rows still to come below the window when the next page is asked for. */
export const PREFETCH_ROWS = 500;

/** Whether the list should ask for its next page now that `window` is shown. */
export const wantsNextPage = (window: RowWindow, count: number) => window.last >= 0 && count - 1 - window.last < PREFETCH_ROWS;

/**
 * The next page's size for a list of `count` rows: half as many again, from `smallest` up to
 * `largest`, so a long scroll takes a hundred pages through 100,000 commits, not a thousand.
 */
export const nextPageSize = (count: number, smallest: number, largest: number) => Math.min(largest, Math.max(smallest, Math.round(count / 2)));

/** Whether the list should ask for the page above its first row now that `window` is shown. */
export const wantsEarlierPage = (window: RowWindow) => window.last >= 0 && window.first < PREFETCH_ROWS;

/**
 * The row at a list's top edge, its place in the whole list and how far it is scrolled past; none
 * at the very top. `leading` rows stand above the held `rows` (a window further down a listing).
 */
export interface ScrollAnchor {
  id: string;
  index: number;
  offset: number;
}

export function scrollAnchor(scrollTop: number, rows: readonly { id: string }[], rowHeight: number, leading = 0): ScrollAnchor | null {
  if (scrollTop <= 0 || rowHeight <= 0) return null;
  const index = Math.floor(scrollTop / rowHeight);
  const row = rows[index - leading];
  return row ? { id: row.id, index, offset: scrollTop - index * rowHeight } : null;
}

/**
 * The scroll position that keeps the anchor's row where it was after rows came or went above it;
 * none when the row is still in its place or no longer listed (a jump elsewhere scrolls itself).
 */
export function anchorScrollTop(anchor: ScrollAnchor | null, rows: readonly { id: string }[], rowHeight: number, leading = 0): number | null {
  if (!anchor || rows[anchor.index - leading]?.id === anchor.id) return null;
  const index = rows.findIndex((row) => row.id === anchor.id);
  return index < 0 ? null : (leading + index) * rowHeight + anchor.offset;
}

/**
 * Where the viewport stands against the held rows of a longer list (`leading` rows above them,
 * `count` held): the list row at its top when none of the held rows is on screen, else null.
 */
export function rowBeyondWindow(scrollTop: number, viewportHeight: number, rowHeight: number, leading: number, count: number): number | null {
  if (rowHeight <= 0) return null;
  const first = Math.max(0, Math.floor(scrollTop / rowHeight));
  const last = Math.max(first, Math.ceil((scrollTop + viewportHeight) / rowHeight) - 1);
  return last < leading || first >= leading + count ? first : null;
}
