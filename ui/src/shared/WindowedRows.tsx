// The page's one windowed list (the history keeps its own, which pages and prefetches as it
// scrolls). Long lists draw only the rows near the visible part of their scroller; short ones
// draw every row in flow, which keeps them searchable and tabbable as a whole.
import { useVirtualizer } from '@tanstack/react-virtual';
import { useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';

/** From this many rows on, only the visible window is drawn (unless a list sets its own). */
export const WINDOW_FROM_ROWS = 400;
const OVERSCAN = 12;

export interface WindowedRowsProps {
  count: number;
  heightOf(index: number): number;
  keyOf(index: number): string | number;
  render(index: number): ReactNode;
  /**
   * The scroller the rows move in. Without one the list finds its nearest scrolling ancestor and
   * follows where it sits in it, for lists that share a scroller with sections that open and close.
   */
  scrollRef?: RefObject<HTMLElement | null>;
  /** From this many rows on, only the visible window is drawn. */
  windowFrom?: number;
  /** Rows whose drawn height may differ from `heightOf` (measured once drawn). */
  measured?(index: number): boolean;
  /** Each row's box takes the height `heightOf` gives it. */
  fixedHeights?: boolean;
  /**
   * How rows below `windowFrom` are drawn: each in a box of its own inside the list's box
   * ('boxed'), in boxes straight in the parent ('rows'), or as they are ('bare').
   */
  inFlow?: 'boxed' | 'rows' | 'bare';
  /**
   * The list scrolls in a box of its own with these classes. The list draws that box itself, so
   * the box is in place when the list first measures it.
   */
  ownScroller?: { className: string; minHeight: number };
  minWidth?: string;
  className?: string;
  /** Told the last row drawn whenever that changes: a list that loads in pages asks for more near its end. */
  onDrawnUpTo?(lastIndex: number): void;
}

export function WindowedRows(props: WindowedRowsProps) {
  const windowed = props.count >= (props.windowFrom ?? WINDOW_FROM_ROWS);
  return windowed ? <Windowed {...props} /> : <InFlow {...props} />;
}

function InFlow({ count, heightOf, keyOf, render, fixedHeights, inFlow = 'boxed', ownScroller, minWidth, className, onDrawnUpTo }: WindowedRowsProps) {
  useEffect(() => onDrawnUpTo?.(count - 1), [count, onDrawnUpTo]);
  const rows: ReactNode[] = [];
  for (let index = 0; index < count; index++) {
    if (inFlow === 'bare') rows.push(render(index));
    else
      rows.push(
        <div key={keyOf(index)} style={fixedHeights ? { height: heightOf(index) } : undefined}>
          {render(index)}
        </div>,
      );
  }
  if (ownScroller) {
    return (
      <div className={ownScroller.className} style={{ minHeight: ownScroller.minHeight }}>
        {rows}
      </div>
    );
  }
  if (inFlow !== 'boxed') return <>{rows}</>;
  return (
    <div className={className} style={{ minWidth }}>
      {rows}
    </div>
  );
}

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

function Windowed({ count, heightOf, keyOf, render, scrollRef, measured, fixedHeights, ownScroller, minWidth, className, onDrawnUpTo }: WindowedRowsProps) {
  const list = useRef<HTMLDivElement>(null);
  const own = useRef<HTMLDivElement>(null);
  const found = useRef<HTMLElement | null>(null);
  const scroller = () => (ownScroller ? own.current : (scrollRef?.current ?? found.current));
  // Where the list starts inside the scroller (a sticky header or other sections may sit above it).
  const [margin, setMargin] = useState(0);
  const following = !scrollRef && !ownScroller;
  const measure = useEffectEvent(() => {
    const element = list.current;
    if (!element) return;
    if (following) found.current = scrollParent(element);
    const outer = scroller();
    if (!outer) return;
    const next = Math.max(0, element.getBoundingClientRect().top - outer.getBoundingClientRect().top + outer.scrollTop);
    setMargin((previous) => (previous === next ? previous : next));
  });
  // A list that follows its place is measured again whenever it draws; one in its own scroller
  // only when the scroller changes, so scrolling reads no layout.
  useLayoutEffect(() => {
    if (following) measure();
  });
  useLayoutEffect(() => {
    if (!following) measure();
  }, [following, scrollRef]);
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: scroller,
    estimateSize: heightOf,
    getItemKey: keyOf,
    overscan: OVERSCAN,
    scrollMargin: margin,
  });
  // Rows drawn while scrolling are reused as they are until the caller draws anew, so React skips
  // them instead of rebuilding every visible row on every scroll step.
  // A new count starts afresh too: a caller may keep one `render` that reads rows from a store.
  const rowAt = useMemo(() => {
    const drawn = new Map<number, ReactNode>();
    return (index: number) => {
      let node = index < count ? drawn.get(index) : undefined;
      if (node === undefined) {
        node = render(index);
        drawn.set(index, node);
      }
      return node;
    };
  }, [render, count]);
  const lastDrawn = virtualizer.getVirtualItems().at(-1)?.index ?? -1;
  useEffect(() => {
    if (lastDrawn >= 0) onDrawnUpTo?.(lastDrawn);
  }, [lastDrawn, onDrawnUpTo]);
  const rows = (
    <div ref={list} className={className} style={{ height: virtualizer.getTotalSize(), position: 'relative', minWidth }}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          data-index={item.index}
          ref={measured?.(item.index) ? virtualizer.measureElement : undefined}
          style={{ position: 'absolute', insetInlineStart: 0, insetInlineEnd: 0, top: item.start - margin, height: fixedHeights ? item.size : undefined }}
        >
          {rowAt(item.index)}
        </div>
      ))}
    </div>
  );
  if (!ownScroller) return rows;
  return (
    <div ref={own} className={ownScroller.className} style={{ minHeight: ownScroller.minHeight }}>
      {rows}
    </div>
  );
}

/** The height of a file row, which the file lists share. */
export const ROW_HEIGHT = 26;

export interface ScrollingRowsProps<T> {
  items: readonly T[];
  keyOf(item: T): string;
  render(item: T): ReactNode;
  rowHeight?: number;
  /** Off, every row is drawn (short lists, tests). */
  virtualize?: boolean;
  minHeight?: number;
  className?: string;
  /** Asked when the rows drawn come near the end of `items`: the list has more to load. */
  onNearEnd?(): void;
}

/** Rows from the end at which a list that loads in pages asks for the next one. */
export const NEAR_END_ROWS = 200;

/** A list of rows of one height in a scroller of its own. */
export function ScrollingRows<T>({
  items,
  keyOf,
  render,
  rowHeight = ROW_HEIGHT,
  virtualize = true,
  minHeight = 100,
  className = '',
  onNearEnd,
}: ScrollingRowsProps<T>) {
  const count = items.length;
  const drawnUpTo = useMemo(() => (onNearEnd ? (last: number) => (last >= count - NEAR_END_ROWS ? onNearEnd() : undefined) : undefined), [count, onNearEnd]);
  return (
    <WindowedRows
      count={items.length}
      heightOf={() => rowHeight}
      keyOf={(index) => keyOf(items[index])}
      render={(index) => render(items[index])}
      windowFrom={virtualize ? 0 : Number.POSITIVE_INFINITY}
      fixedHeights
      inFlow="rows"
      ownScroller={{ className: `overflow-auto ${className}`, minHeight }}
      onDrawnUpTo={drawnUpTo}
    />
  );
}
