// The history's scrolling list of commit rows: only the rows in and around the viewport are in the
// page, and a scroll renders this list alone (not the panel around it), only when the rows it shows
// change. A scroll draws the viewport's rows at once and the overscan around them over the next
// frames. It asks for the next page well before its end, in pages that grow with the list. Its
// scroll extent stands for the whole listing, with the held window at its place in it: a dragged
// scrollbar reaches any depth, and where it lets go outside the window, the rows there are read.
import { memo, useEffect, useImperativeHandle, type ReactNode, type Ref, type RefObject } from 'react';
import { useIntl } from 'react-intl';
import { HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE, useHistory } from '../../session/history/historyStore';
import { windowStart, type HistoryEntry } from '../../session/history/historyEntries';
import type { GraphNode } from '../graph/graphLayout';
import { CommitRow } from './CommitRow';
import type { CommitRowLook } from './CommitRowParts';
import { centredScrollTop, nextPageSize, rowBeyondWindow, slotOf, wantsEarlierPage, wantsNextPage } from './rowWindow';
import { useRowWindowing } from './useRowWindowing';

export { SCROLL_SETTLE_MS } from './useRowWindowing';

export interface HistoryRowListHandle {
  /** Scrolls row `index` to the middle of the list. */
  scrollToIndex(index: number, behavior: 'auto' | 'smooth'): void;
}

export interface HistoryRowListProps extends CommitRowLook {
  scrollerRef: RefObject<HTMLDivElement | null>;
  label: string;
  visible: readonly HistoryEntry[];
  nodes: readonly GraphNode[];
  rowHeight: number;
  selectedCommitId: string | null;
  selectedSet: ReadonlySet<string>;
  multiSelection: boolean;
  compareBaseCommitId: string | null;
  checkoutNodeId: string | null;
  dropTargetCommitId: string | null;
  dragging: boolean;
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
  const { shown, beyond } = useRowWindowing({ scrollerRef, visible, rowHeight, leadingRows, onScroll, onBeyondWindow });
  const count = visible.length;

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
