// One pane of the three-way lens: a version's lines with its changed block drawn as a card. In the
// current and incoming panes the block can be taken or excluded by its buttons or dragged to the
// middle of the window, and single lines can be picked for a composed result.
import { useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import { LtrData } from '../../shared/DataText';
import { WindowedRows } from '../../shared/WindowedRows';
import { dropsOnMiddle, paneSegments, type LensBlock, type LineRange, type PaneLine } from './conflictText';

export type PaneSide = 'left' | 'center' | 'right';

export interface CodePaneProps {
  title: string;
  subtitle: string;
  lines: PaneLine[];
  side: PaneSide;
  color: string;
  conflicts: LensBlock[];
  onAccept?(blockId: string): void;
  onReject?(blockId: string): void;
  acceptLabel: string;
  rejectLabel: string;
  onDragStart?(blockId: string): void;
  onDragEnd?(): void;
  scrollRef: RefObject<HTMLDivElement | null>;
  isDraggable?: boolean;
  selectable?: boolean;
  selectedLineNumbers?: number[];
  onLineToggle?(line: PaneLine): void;
}

// The block's colours by pane: the current pane warns, the base informs, the incoming one accents.
const BLOCK_TONE: Record<PaneSide, string> = {
  center: 'border-warning/60 bg-warning/10',
  left: 'border-info/60 bg-info/10',
  right: 'border-accent/60 bg-accent/10',
};
const HANDLE_TONE: Record<PaneSide, string> = { center: 'bg-warning', left: 'bg-info', right: 'bg-accent' };

const rangeOf = (side: PaneSide, block: LensBlock): LineRange =>
  side === 'left' ? block.oursRange : side === 'center' ? block.resultRange : block.theirsRange;

// Every line row has this height (leading-5), so long panes can be drawn a window at a time.
const PANE_ROW_HEIGHT = 20;
const BLOCK = Symbol('block');

// A press becomes a drag only after the pointer moved this far, so a click on a line still picks it.
const DRAG_THRESHOLD_PX = 4;

interface Drag {
  blockId: string;
  pointerId: number;
  startX: number;
  startY: number;
  dx: number;
  dy: number;
  moving: boolean;
}

export function CodePane(props: CodePaneProps) {
  const {
    title,
    subtitle,
    lines,
    side,
    color,
    conflicts,
    acceptLabel,
    rejectLabel,
    scrollRef,
    isDraggable = false,
    selectable = false,
    selectedLineNumbers = [],
  } = props;
  const block = conflicts[0];
  const segments = paneSegments(lines, block ? rangeOf(side, block) : undefined);
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  const picked = new Set(selectedLineNumbers);

  const update = (next: Drag | null) => {
    dragRef.current = next;
    setDrag(next);
  };
  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!isDraggable || !block || event.button !== 0 || (event.target as HTMLElement).closest('button[data-block-action]')) return;
    update({ blockId: block.id, pointerId: event.pointerId, startX: event.clientX, startY: event.clientY, dx: 0, dy: 0, moving: false });
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = dragRef.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const dx = event.clientX - current.startX;
    const dy = event.clientY - current.startY;
    const moving = current.moving || Math.hypot(dx, dy) >= DRAG_THRESHOLD_PX;
    if (moving && !current.moving) {
      // Captured only once it is a drag, so a plain click still reaches the line under it.
      event.currentTarget.setPointerCapture?.(event.pointerId);
      props.onDragStart?.(current.blockId);
    }
    update({ ...current, dx, dy, moving });
  };
  const finish = (event: ReactPointerEvent<HTMLDivElement>, dropped: boolean) => {
    const current = dragRef.current;
    if (!current || current.pointerId !== event.pointerId) return;
    update(null);
    if (!current.moving) return;
    props.onDragEnd?.();
    if (dropped && dropsOnMiddle(event.clientX, window.innerWidth)) props.onAccept?.(current.blockId);
  };

  // Lines around the block keep one row each (the pane scrolls sideways for long ones); the
  // block's own lines, the ones to decide on, wrap inside the pane so they are read whole. The
  // block is measured once drawn, so its taller rows leave the windowing intact.
  const row = (line: PaneLine, wrap = false) => {
    const canPick = selectable && line.number > 0;
    const isPicked = picked.has(line.number);
    return (
      <button
        key={line.number}
        type="button"
        data-line={line.number}
        aria-pressed={selectable ? isPicked : undefined}
        tabIndex={canPick ? 0 : -1}
        onClick={canPick ? () => props.onLineToggle?.(line) : undefined}
        style={wrap ? { minHeight: PANE_ROW_HEIGHT } : { height: PANE_ROW_HEIGHT }}
        className={`flex w-full text-start font-mono text-[11px] leading-5 ${canPick ? 'cursor-pointer hover:bg-surface-hover' : 'cursor-default'} ${isPicked ? 'bg-accent/25' : ''}`}
      >
        <span className="w-10 shrink-0 select-none pe-2 text-end text-text-muted">{line.number}</span>
        <LtrData className={`min-w-0 flex-1 ${wrap ? 'whitespace-pre-wrap [overflow-wrap:anywhere]' : 'whitespace-pre'}`}>
          {line.content === '' ? ' ' : line.content}
        </LtrData>
      </button>
    );
  };

  const dragging = drag?.moving ?? false;
  const hasBlock = !!block && segments.block.length > 0;
  const items: Array<PaneLine | typeof BLOCK> = hasBlock ? [...segments.before, BLOCK, ...segments.after] : [...segments.before, ...segments.after];
  // The card's margins and border around its rows.
  const blockHeight = segments.block.length * PANE_ROW_HEIGHT + 10;
  const card = (floating: boolean) => (
    <div
      data-testid={floating ? undefined : `lens-block-${side}`}
      className={`group relative my-1 rounded-md border ps-2 ${BLOCK_TONE[side]} ${!floating && dragging ? 'opacity-20' : ''} ${isDraggable ? 'touch-none' : ''}`}
      style={
        floating
          ? {
              transform: `translate(${drag!.dx}px, ${drag!.dy}px) scale(1.05)`,
              position: 'absolute',
              insetInline: 0,
              top: 0,
              zIndex: 10,
              pointerEvents: 'none',
            }
          : undefined
      }
      onPointerDown={floating ? undefined : onPointerDown}
      onPointerMove={floating ? undefined : onPointerMove}
      onPointerUp={floating ? undefined : (event) => finish(event, true)}
      onPointerCancel={floating ? undefined : (event) => finish(event, false)}
    >
      <span aria-hidden className={`absolute inset-y-0 start-0 w-1 rounded-s-md ${HANDLE_TONE[side]} ${isDraggable ? 'cursor-grab' : ''}`} />
      {segments.block.map((line) => row(line, true))}
      {!floating && block && (props.onAccept || props.onReject) ? (
        <div className="absolute end-1 top-1 hidden gap-1 group-focus-within:flex group-hover:flex">
          {props.onAccept ? (
            <button
              type="button"
              data-block-action="accept"
              title={acceptLabel}
              aria-label={acceptLabel}
              onClick={() => props.onAccept?.(block.id)}
              className="rounded border border-border bg-surface px-1.5 text-xs hover:bg-surface-hover"
            >
              ✓
            </button>
          ) : null}
          {props.onReject ? (
            <button
              type="button"
              data-block-action="reject"
              title={rejectLabel}
              aria-label={rejectLabel}
              onClick={() => props.onReject?.(block.id)}
              className="rounded border border-border bg-surface px-1.5 text-xs hover:bg-surface-hover"
            >
              ✕
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );

  return (
    <section data-testid={`lens-pane-${side}`} className="flex min-h-0 min-w-0 flex-1 flex-col overflow-hidden rounded-lg border border-border">
      <div ref={scrollRef} data-testid={`lens-scroll-${side}`} className="min-h-0 flex-1 overflow-auto">
        <header className="sticky top-0 z-20 flex items-baseline gap-2 border-b border-border bg-surface px-2 py-1 text-xs">
          <span className={`font-semibold ${color}`}>{title}</span>
          <LtrData className="font-mono text-text-muted">{subtitle}</LtrData>
        </header>
        <div dir="ltr" className="py-1 pe-1">
          <WindowedRows
            count={items.length}
            heightOf={(index) => (items[index] === BLOCK ? blockHeight : PANE_ROW_HEIGHT)}
            keyOf={(index) => (items[index] === BLOCK ? 'block' : (items[index] as PaneLine).number)}
            measured={(index) => items[index] === BLOCK}
            scrollRef={scrollRef}
            render={(index) => {
              const item = items[index];
              return item === BLOCK ? (
                <div className="relative">
                  {card(false)}
                  {dragging ? card(true) : null}
                </div>
              ) : (
                row(item)
              );
            }}
          />
        </div>
      </div>
    </section>
  );
}
