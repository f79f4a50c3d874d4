// The history's scrolling list of commit rows: only the rows in and around the viewport are in the
// page, and a scroll renders this list alone (not the panel around it), only when the rows it shows
// change. It asks for the next page well before its end, in pages that grow with the list.
import { memo, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useState, type ReactNode, type Ref, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { useIntl } from 'react-intl';
import { HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE, useHistory } from '../../session/history/historyStore';
import type { HistoryEntry } from '../../session/history/historyEntries';
import type { GraphNode } from '../graph/graphLayout';
import { CommitRow } from './CommitRow';
import { LIST_OVERSCAN_PX, type Orientation } from './historyPanelModel';
import { centredScrollTop, nextPageSize, NO_ROWS, rowWindow, sameWindow, slotOf, wantsNextPage } from './rowWindow';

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
  refsOf(entry: HistoryEntry): ReactNode;
  onScroll(list: HTMLDivElement): void;
  onRowClick(event: React.MouseEvent, id: string): void;
  onRowContextMenu(event: React.MouseEvent, id: string): void;
  onHandlePointerDown(event: React.PointerEvent, id: string): void;
  ref?: Ref<HistoryRowListHandle>;
}

function HistoryRowListView(props: HistoryRowListProps) {
  const { scrollerRef, visible, rowHeight, onScroll } = props;
  const t = useIntl().formatMessage;
  const hasMore = useHistory((s) => s.hasMore);
  const loadingMore = useHistory((s) => s.loadingMore);
  const [shown, setShown] = useState(NO_ROWS);
  const count = visible.length;

  const measure = useCallback(() => {
    const element = scrollerRef.current;
    const next = element ? rowWindow(element.scrollTop, element.clientHeight, count, rowHeight, LIST_OVERSCAN_PX) : NO_ROWS;
    setShown((previous) => (sameWindow(previous, next) ? previous : next));
  }, [scrollerRef, count, rowHeight]);
  // A longer or shorter list, or other rows, take effect before the page is drawn.
  useLayoutEffect(measure, [measure]);
  useEffect(() => {
    const element = scrollerRef.current;
    if (!element) return undefined;
    // The rows of a scroll are drawn in the frame of that scroll, not one frame later.
    const scrolled = () => {
      onScroll(element);
      flushSync(measure);
    };
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    element.addEventListener('scroll', scrolled, { passive: true });
    return () => {
      observer.disconnect();
      element.removeEventListener('scroll', scrolled);
    };
  }, [scrollerRef, measure, onScroll]);

  useEffect(() => {
    const history = useHistory.getState();
    if (hasMore && !history.loadingMore && wantsNextPage(shown, count)) void history.loadMore(nextPageSize(count, HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE));
  }, [shown, count, hasMore, loadingMore]);

  useImperativeHandle(
    props.ref,
    () => ({
      scrollToIndex(index, behavior) {
        const element = scrollerRef.current;
        if (!element || index < 0) return;
        element.scrollTo({ top: centredScrollTop(index, element.clientHeight, count, rowHeight), behavior });
      },
    }),
    [scrollerRef, count, rowHeight],
  );

  const rows: ReactNode[] = [];
  for (let index = shown.first; index <= Math.min(shown.last, count - 1); index += 1) {
    const entry = visible[index];
    const node = props.nodes[index];
    rows.push(
      // Each row is sized by the list, so laying one out never touches the others; its element goes to
      // the next row that takes its slot.
      <div
        key={slotOf(shown, index)}
        style={{
          position: 'absolute',
          top: 0,
          left: 0,
          width: '100%',
          height: rowHeight,
          contain: 'size layout style',
          transform: `translateY(${index * rowHeight}px)`,
        }}
      >
        <CommitRow
          entry={entry}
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
        />
      </div>,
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
      <div style={{ height: count * rowHeight, position: 'relative' }}>{rows}</div>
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
