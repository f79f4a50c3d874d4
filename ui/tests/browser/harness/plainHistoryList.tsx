// The yardstick of the history scroll benchmark: the history store's rows in a plain virtual list
// (summary only) with the history panel's row height and overscan, paging on as the panel does.
import { useEffect, useRef } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE, useHistory } from '../../../src/session/history/historyStore';
import { nextPageSize, wantsNextPage } from '../../../src/history/panel/rowWindow';
import { LIST_OVERSCAN_PX, rowHeightFor } from '../../../src/history/panel/historyPanelModel';

export function PlainHistoryList() {
  const entries = useHistory((state) => state.entries);
  const scroller = useRef<HTMLDivElement>(null);
  const rowHeight = rowHeightFor('vertical', 'comfortable');
  const virtualizer = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    overscan: Math.ceil(LIST_OVERSCAN_PX / rowHeight),
  });
  const items = virtualizer.getVirtualItems();
  const last = items[items.length - 1];
  useEffect(() => {
    const history = useHistory.getState();
    const window = last ? { first: items[0].index, last: last.index, slots: items.length } : null;
    if (window && wantsNextPage(window, entries.length) && history.hasMore && !history.loadingMore)
      void history.loadMore(nextPageSize(entries.length, HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE));
  }, [items, last, entries.length]);
  return (
    <div ref={scroller} data-testid="plain-history-list" className="h-full overflow-y-auto">
      <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
        {items.map((item) => (
          <div
            key={item.key}
            data-commit-id={entries[item.index].id}
            className="absolute inset-x-0 truncate px-2 text-sm"
            style={{ top: 0, height: rowHeight, transform: `translateY(${item.start}px)` }}
          >
            {entries[item.index].summary}
          </div>
        ))}
      </div>
    </div>
  );
}
