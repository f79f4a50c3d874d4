// A scrolling list that draws only the rows near its visible part; every row has the same height.
// Virtualisation can be turned off, which draws every row (short lists, tests).
import { useVirtualizer } from '@tanstack/react-virtual';
import { useRef, type ReactNode } from 'react';

export const ROW_HEIGHT = 26;

export interface VirtualRowsProps<T> {
  items: readonly T[];
  keyOf(item: T): string;
  render(item: T): ReactNode;
  virtualize?: boolean;
  minHeight?: number;
  className?: string;
}

export function VirtualRows<T>({ items, keyOf, render, virtualize = true, minHeight = 100, className = '' }: VirtualRowsProps<T>) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: virtualize ? items.length : 0,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 12,
  });
  if (!virtualize) {
    return (
      <div className={`overflow-auto ${className}`} style={{ minHeight }}>
        {items.map((item) => (
          <div key={keyOf(item)} style={{ height: ROW_HEIGHT }}>
            {render(item)}
          </div>
        ))}
      </div>
    );
  }
  return (
    <div ref={scroller} className={`overflow-auto ${className}`} style={{ minHeight }}>
      <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
        {virtualizer.getVirtualItems().map((row) => {
          const item = items[row.index];
          return (
            <div key={keyOf(item)} style={{ position: 'absolute', insetInlineStart: 0, insetInlineEnd: 0, top: row.start, height: ROW_HEIGHT }}>
              {render(item)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
