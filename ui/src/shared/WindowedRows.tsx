// Rows of known heights inside a scroller owned by the caller. Long lists draw only the rows near
// the visible part; short ones draw every row in flow, which keeps them searchable as a whole.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';

/** From this many rows on, only the visible window is drawn. */
export const WINDOW_FROM_ROWS = 400;

export interface WindowedRowsProps {
  count: number;
  heightOf(index: number): number;
  keyOf(index: number): string | number;
  render(index: number): ReactNode;
  scrollRef: RefObject<HTMLElement | null>;
  /** Rows whose drawn height may differ from `heightOf` (measured once drawn). */
  measured?(index: number): boolean;
  minWidth?: string;
  className?: string;
}

export function WindowedRows(props: WindowedRowsProps) {
  const windowed = props.count >= WINDOW_FROM_ROWS;
  return windowed ? <Windowed {...props} /> : <InFlow {...props} />;
}

function InFlow({ count, keyOf, render, minWidth, className }: WindowedRowsProps) {
  const rows: ReactNode[] = [];
  for (let index = 0; index < count; index++) rows.push(<div key={keyOf(index)}>{render(index)}</div>);
  return (
    <div className={className} style={{ minWidth }}>
      {rows}
    </div>
  );
}

function Windowed({ count, heightOf, keyOf, render, scrollRef, measured, minWidth, className }: WindowedRowsProps) {
  const list = useRef<HTMLDivElement>(null);
  // Where the list starts inside the scroller (a sticky header may sit above it).
  const [margin, setMargin] = useState(0);
  useLayoutEffect(() => {
    const scroller = scrollRef.current;
    const element = list.current;
    if (!scroller || !element) return;
    setMargin(Math.max(0, element.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop));
  }, [scrollRef]);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scrollRef.current,
    estimateSize: heightOf,
    getItemKey: keyOf,
    overscan: 12,
    scrollMargin: margin,
  });
  // Rows drawn while scrolling are reused as they are until the caller draws anew, so React skips
  // them instead of rebuilding every visible row on every scroll step.
  const drawn = useMemo(() => new Map<number, ReactNode>(), [render, count]);
  const rowAt = (index: number) => {
    let node = drawn.get(index);
    if (node === undefined) {
      node = render(index);
      drawn.set(index, node);
    }
    return node;
  };
  return (
    <div ref={list} className={className} style={{ height: virtualizer.getTotalSize(), position: 'relative', minWidth }}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          data-index={item.index}
          ref={measured?.(item.index) ? virtualizer.measureElement : undefined}
          style={{ position: 'absolute', insetInlineStart: 0, insetInlineEnd: 0, top: item.start - margin }}
        >
          {rowAt(item.index)}
        </div>
      ))}
    </div>
  );
}
