// Long reference lists draw only the rows near the visible part of the sidebar's scroll region;
// every row has the same height so the list keeps its full height without drawing it. Short lists
// are drawn whole, so what a user can search or tab through stays complete there.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';

export const WINDOWING_THRESHOLD = 150;
const OVERSCAN = 12;

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

export function visibleRange(count: number, rowHeight: number, listTop: number, viewHeight: number): { start: number; end: number } {
  const start = Math.min(count, Math.max(0, Math.floor(-listTop / rowHeight) - OVERSCAN));
  const end = Math.min(count, Math.max(start, Math.ceil((viewHeight - listTop) / rowHeight) + OVERSCAN));
  return { start, end };
}

export function WindowedRows<T>({ items, rowHeight, render }: { items: readonly T[]; rowHeight: number; render(item: T): ReactNode }) {
  const anchor = useRef<HTMLDivElement>(null);
  const windowed = items.length > WINDOWING_THRESHOLD;
  const [range, setRange] = useState(() => ({ start: 0, end: Math.min(items.length, OVERSCAN * 4) }));

  useLayoutEffect(() => {
    const element = anchor.current;
    if (!windowed || !element) return;
    const scroller = scrollParent(element);
    const update = () => {
      const top = scroller ? scroller.getBoundingClientRect().top : 0;
      const height = scroller ? scroller.clientHeight : window.innerHeight;
      const next = visibleRange(items.length, rowHeight, element.getBoundingClientRect().top - top, height || window.innerHeight);
      setRange((previous) => (previous.start === next.start && previous.end === next.end ? previous : next));
    };
    update();
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    return () => {
      target.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
    };
  }, [windowed, items.length, rowHeight]);

  if (!windowed) return <>{items.map(render)}</>;
  return (
    <div ref={anchor} style={{ height: items.length * rowHeight, position: 'relative' }}>
      <div style={{ position: 'absolute', insetInline: 0, top: range.start * rowHeight }}>
        {items.slice(range.start, range.end).map((item, index) => (
          <div key={range.start + index} style={{ height: rowHeight, overflow: 'hidden' }}>
            {render(item)}
          </div>
        ))}
      </div>
    </div>
  );
}
