// How the history list holds its rows: the window of rows in the page follows the scroll, the
// viewport's rows at once and the overscan over the next frames; the row at the viewport's top
// stays put when rows come or go above it; and where a scroll settles outside the held rows, the
// rows there are asked for.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { LIST_OVERSCAN_PX } from './historyPanelModel';
import {
  anchorScrollTop,
  scrollAnchor,
  type ScrollAnchor,
  NO_ROWS,
  ROWS_PER_FRAME,
  rowWindow,
  sameWindow,
  towardWindow,
  viewportRows,
  rowBeyondWindow,
  type RowWindow,
} from './rowWindow';

/** How long the scroll position stays put before the rows where it stopped are asked for. */
export const SCROLL_SETTLE_MS = 120;

export interface RowWindowingInput {
  scrollerRef: RefObject<HTMLDivElement | null>;
  visible: readonly HistoryEntry[];
  rowHeight: number;
  leadingRows: number;
  /** The list moved: `top` is its scroll position over the held rows (negative above them). */
  onScroll(list: HTMLDivElement, top: number, jumped: boolean): void;
  /** The viewport shows none of the held rows, but row `row` of the whole list at its top. */
  onBeyondWindow(row: number): void;
}

/** The rows to draw, and whether the viewport stopped where no held row is. */
export function useRowWindowing({ scrollerRef, visible, rowHeight, leadingRows, onScroll, onBeyondWindow }: RowWindowingInput) {
  const [shown, setShown] = useState(NO_ROWS);
  // The viewport stopped where no held row is: its rows are on their way.
  const [beyond, setBeyond] = useState(false);
  const count = visible.length;
  const visibleRef = useRef(visible);
  visibleRef.current = visible;
  // Where the window is headed and the rows the viewport shows, as last measured.
  const aim = useRef<{ window: RowWindow; viewport: { first: number; last: number } } | null>(null);

  const lead = leadingRows * rowHeight;
  const measure = useCallback(() => {
    const element = scrollerRef.current;
    aim.current = element
      ? {
          window: rowWindow(element.scrollTop - lead, element.clientHeight, count, rowHeight, LIST_OVERSCAN_PX),
          viewport: viewportRows(element.scrollTop - lead, element.clientHeight, count, rowHeight),
        }
      : null;
  }, [scrollerRef, count, rowHeight, lead]);
  const settle = useCallback(() => {
    measure();
    const next = aim.current?.window ?? NO_ROWS;
    setShown((previous) => (sameWindow(previous, next) ? previous : next));
  }, [measure]);
  // Moves the window to hold the viewport's rows and `step` rows more of the overscan.
  const advance = useCallback(
    (step: number) => {
      const at = aim.current;
      if (!at) return;
      setShown((previous) => {
        const next = towardWindow(previous, at.window, at.viewport, count, step);
        return sameWindow(previous, next) ? previous : next;
      });
    },
    [count],
  );
  // The row at the viewport's top: when rows come or go above it (the window moves along the
  // listing), the list scrolls by as much, so the rows on screen stay where they are.
  const anchor = useRef<ScrollAnchor | null>(null);
  // A window placed elsewhere keeps the scroll position: it is where the person scrolled to.
  const placedAt = useRef(leadingRows);
  useLayoutEffect(() => {
    const element = scrollerRef.current;
    if (!element) return;
    const top = anchorScrollTop(anchor.current, visible, rowHeight, leadingRows);
    if (top !== null && top !== element.scrollTop) element.scrollTop = top;
    anchor.current = scrollAnchor(element.scrollTop, visible, rowHeight, leadingRows);
    const jumped = placedAt.current !== leadingRows;
    placedAt.current = leadingRows;
    onScroll(element, element.scrollTop - leadingRows * rowHeight, jumped);
  }, [scrollerRef, visible, rowHeight, leadingRows, onScroll]);
  // Other rows held (a page next to the window, a jump that scrolls to its place next) are checked
  // once the list settled, as a scroll is.
  const checkBeyond = useRef<() => void>(() => undefined);
  useEffect(() => checkBeyond.current(), [visible]);
  const shownRef = useRef(shown);
  useLayoutEffect(() => {
    shownRef.current = shown;
  }, [shown]);
  // A longer or shorter list, or other rows, take effect whole before the page is drawn.
  useLayoutEffect(settle, [settle]);
  useEffect(() => {
    const element = scrollerRef.current;
    if (!element) return undefined;
    let frame = 0;
    // The rest of the overscan comes in over the next frames, a few rows each.
    const fill = () => {
      frame = 0;
      flushSync(() => advance(ROWS_PER_FRAME));
      const target = aim.current?.window;
      if (target && !sameWindow(shownRef.current, target)) frame = requestAnimationFrame(fill);
    };
    // The rows of the viewport are drawn in the frame of the scroll that shows them, not one later;
    // the overscan comes from the next frame on, so that frame draws only the rows it shows.
    // Where the scroll stops outside the held rows, the rows there are asked for once it settles,
    // not at every place a dragged scrollbar passes.
    let settleTimer: ReturnType<typeof setTimeout> | undefined;
    const askBeyond = () => {
      settleTimer = undefined;
      const held = visibleRef.current.length;
      const row = held > 0 ? rowBeyondWindow(element.scrollTop, element.clientHeight, rowHeight, leadingRows, held) : null;
      setBeyond(row !== null);
      if (row !== null) onBeyondWindow(row);
    };
    const later = () => {
      if (settleTimer !== undefined) clearTimeout(settleTimer);
      settleTimer = setTimeout(askBeyond, SCROLL_SETTLE_MS);
    };
    checkBeyond.current = later;
    const scrolled = () => {
      anchor.current = scrollAnchor(element.scrollTop, visibleRef.current, rowHeight, leadingRows);
      onScroll(element, element.scrollTop - lead, false);
      measure();
      flushSync(() => advance(0));
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = requestAnimationFrame(fill);
        });
      later();
    };
    // A window that moved or shrank under a still viewport is checked as a scroll is.
    later();
    const observer = new ResizeObserver(settle);
    observer.observe(element);
    element.addEventListener('scroll', scrolled, { passive: true });
    return () => {
      cancelAnimationFrame(frame);
      if (settleTimer !== undefined) clearTimeout(settleTimer);
      observer.disconnect();
      element.removeEventListener('scroll', scrolled);
    };
  }, [scrollerRef, measure, settle, advance, onScroll, onBeyondWindow, rowHeight, leadingRows, lead]);

  return { shown, beyond };
}
