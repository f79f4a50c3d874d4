// The history's scrolling list of commit rows: only the rows in and around the viewport are in the
// page, and a scroll renders this list alone (not the panel around it), only when the rows it shows
// change. A scroll draws the viewport's rows at once and the overscan around them over the next
// frames. It asks for the next page well before its end, in pages that grow with the list. Its
// scroll extent stands for the whole listing, with the held window at its place in it: a dragged
// scrollbar reaches any depth, and where it lets go outside the window, the rows there are read.
import { memo, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useRef, useState, type ReactNode, type Ref, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { useIntl } from 'react-intl';
import { HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE, useHistory } from '../../session/history/historyStore';
import { windowStart, type HistoryEntry } from '../../session/history/historyEntries';
import type { GraphNode } from '../graph/graphLayout';
import { CommitRow } from './CommitRow';
import { LIST_OVERSCAN_PX, type Orientation } from './historyPanelModel';
import {
  anchorScrollTop,
  centredScrollTop,
  scrollAnchor,
  wantsEarlierPage,
  type ScrollAnchor,
  nextPageSize,
  NO_ROWS,
  ROWS_PER_FRAME,
  rowWindow,
  sameWindow,
  slotOf,
  towardWindow,
  viewportRows,
  wantsNextPage,
  rowBeyondWindow,
  type RowWindow,
} from './rowWindow';

/** How long the scroll position stays put before the rows where it stopped are asked for. */
export const SCROLL_SETTLE_MS = 120;

export interface HistoryRowListHandle {
  /** Scrolls row `index` to the middle of the list. */
  scrollToIndex(index: number, behavior: 'auto' | 'smooth'): void;
}

export interface HistoryRowListProps {
  scrollerRef: RefObject<HTMLDivElement | null>;
  label: string;
  visible: readonly HistoryEntry[];
  nodes: readonly GraphNode[];
  rowHeight: number;
  orientation: Orientation;
  filter: string;
  selectedCommitId: string | null;
  selectedSet: ReadonlySet<string>;
  multiSelection: boolean;
  compareBaseCommitId: string | null;
  checkoutNodeId: string | null;
  dropTargetCommitId: string | null;
  dragging: boolean;
  showHash: boolean;
  showAuthor: boolean;
  showDate: boolean;
  showSafety: boolean;
  narrowText: boolean;
  relativeDates: boolean;
  refsWidth: number;
  graphOffset: number;
  /** Rows of the listing above the held `visible` ones, and below them: placed, not held. */
  leadingRows: number;
  trailingRows: number;
  refsOf(entry: HistoryEntry): ReactNode;
  /** The list moved: `top` is its scroll position over the held rows (negative above them). */
  onScroll(list: HTMLDivElement, top: number, jumped: boolean): void;
  /** The viewport shows none of the held rows, but row `row` of the whole list at its top. */
  onBeyondWindow(row: number): void;
  onRowClick(event: React.MouseEvent, id: string): void;
  onRowContextMenu(event: React.MouseEvent, id: string): void;
  onHandlePointerDown(event: React.PointerEvent, id: string): void;
  ref?: Ref<HistoryRowListHandle>;
}

function HistoryRowListView(props: HistoryRowListProps) {
  const { scrollerRef, visible, rowHeight, onScroll, onBeyondWindow, leadingRows, trailingRows } = props;
  const t = useIntl().formatMessage;
  const hasMore = useHistory((s) => s.hasMore);
  const loadingMore = useHistory((s) => s.loadingMore);
  const begins = useHistory((s) => windowStart(s.entries));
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

  useEffect(() => {
    const history = useHistory.getState();
    const element = scrollerRef.current;
    // A viewport beyond the held rows reads the rows where it is, not the pages next to the window.
    if (element && rowBeyondWindow(element.scrollTop, element.clientHeight, rowHeight, leadingRows, count) !== null) return;
    if (hasMore && !history.loadingMore && wantsNextPage(shown, count)) void history.loadMore(nextPageSize(count, HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE));
    else if (begins > 0 && !history.loadingMore && wantsEarlierPage(shown)) void history.loadEarlier(HISTORY_RELIST_PAGE_SIZE);
  }, [shown, count, hasMore, loadingMore, begins, scrollerRef, rowHeight, leadingRows]);

  useImperativeHandle(
    props.ref,
    () => ({
      scrollToIndex(index, behavior) {
        const element = scrollerRef.current;
        if (!element || index < 0) return;
        element.scrollTo({ top: centredScrollTop(leadingRows + index, element.clientHeight, leadingRows + count + trailingRows, rowHeight), behavior });
      },
    }),
    [scrollerRef, count, rowHeight, leadingRows, trailingRows],
  );

  const rows: ReactNode[] = [];
  for (let index = shown.first; index <= Math.min(shown.last, count - 1); index += 1) {
    const entry = visible[index];
    const node = props.nodes[index];
    rows.push(
      // A row's element goes to the next row that takes its slot.
      <CommitRow
        key={slotOf(shown, index)}
        entry={entry}
        top={(leadingRows + index) * rowHeight}
        height={rowHeight}
        orientation={props.orientation}
        laneColor={node?.color ?? 'transparent'}
        filter={props.filter}
        selected={entry.id === props.selectedCommitId}
        multiSelected={props.multiSelection && props.selectedSet.has(entry.id)}
        compareBase={entry.id === props.compareBaseCommitId}
        currentCheckout={entry.id === props.checkoutNodeId}
        dropTarget={entry.id === props.dropTargetCommitId}
        dimmed={props.dragging && entry.id !== props.dropTargetCommitId}
        showHash={props.showHash}
        showAuthor={props.showAuthor}
        showDate={props.showDate}
        showSafety={props.showSafety}
        narrowText={props.narrowText}
        relativeDates={props.relativeDates}
        refsWidth={props.refsWidth}
        graphOffset={props.graphOffset}
        refs={props.refsOf(entry)}
        onClick={props.onRowClick}
        onContextMenu={props.onRowContextMenu}
        onHandlePointerDown={props.onHandlePointerDown}
      />,
    );
  }

  return (
    <div
      ref={scrollerRef}
      data-virtual-scroller
      data-testid="history-list"
      role="grid"
      aria-label={props.label}
      className="absolute inset-0 overflow-y-auto overflow-x-hidden"
    >
      {beyond ? (
        <p className="pointer-events-none sticky top-0 z-10 -mb-8 h-8 p-2 text-center text-xs text-text-muted" data-testid="history-rows-loading">
          {t({ id: 'historyPanel.loadingMoreCommits', defaultMessage: 'Loading more commits...' })}
        </p>
      ) : null}
      <div style={{ height: (leadingRows + count + trailingRows) * rowHeight, position: 'relative' }}>{rows}</div>
      {loadingMore ? (
        <p className="p-2 text-center text-xs text-text-muted">{t({ id: 'historyPanel.loadingMoreCommits', defaultMessage: 'Loading more commits...' })}</p>
      ) : null}
      {hasMore ? (
        <button
          type="button"
          className="w-full border-t border-border p-2 text-xs text-text-muted hover:bg-surface-hover"
          onClick={() => void useHistory.getState().loadMore()}
          disabled={loadingMore}
        >
          {loadingMore
            ? t({ id: 'historyPanel.loadingMore', defaultMessage: 'Loading more...' })
            : t({ id: 'historyPanel.loadMore', defaultMessage: 'Load more' })}
        </button>
      ) : null}
    </div>
  );
}

export const HistoryRowList = memo(HistoryRowListView);
