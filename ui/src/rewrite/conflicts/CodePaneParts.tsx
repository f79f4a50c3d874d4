// A lens pane's pieces: one line row, which can be picked for a composed result, and the changed
// block's card with its take and exclude buttons (drawn again, floating, while it is dragged).
import { LtrData } from '../../shared/DataText';
import type { LensBlock, PaneLine } from './conflictText';
import type { BlockDrag } from './useBlockDrag';

export type PaneSide = 'left' | 'center' | 'right';

// Every line row has this height (leading-5), so long panes can be drawn a window at a time.
export const PANE_ROW_HEIGHT = 20;

// The block's colours by pane: the current pane warns, the base informs, the incoming one accents.
const BLOCK_TONE: Record<PaneSide, string> = {
  center: 'border-warning/60 bg-warning/10',
  left: 'border-info/60 bg-info/10',
  right: 'border-accent/60 bg-accent/10',
};
const HANDLE_TONE: Record<PaneSide, string> = { center: 'bg-warning', left: 'bg-info', right: 'bg-accent' };

export interface LinePicking {
  selectable: boolean;
  picked: ReadonlySet<number>;
  onLineToggle?(line: PaneLine): void;
}

// Lines around the block keep one row each (the pane scrolls sideways for long ones); the block's
// own lines, the ones to decide on, wrap inside the pane so they are read whole.
export function PaneLineRow({ line, wrap = false, picking }: { line: PaneLine; wrap?: boolean; picking: LinePicking }) {
  const canPick = picking.selectable && line.number > 0;
  const isPicked = picking.picked.has(line.number);
  return (
    <button
      type="button"
      data-line={line.number}
      aria-pressed={picking.selectable ? isPicked : undefined}
      tabIndex={canPick ? 0 : -1}
      onClick={canPick ? () => picking.onLineToggle?.(line) : undefined}
      style={wrap ? { minHeight: PANE_ROW_HEIGHT } : { height: PANE_ROW_HEIGHT }}
      className={`flex w-full text-start font-mono text-[11px] leading-5 ${canPick ? 'cursor-pointer hover:bg-surface-hover' : 'cursor-default'} ${isPicked ? 'bg-accent/25' : ''}`}
    >
      <span className="w-10 shrink-0 select-none pe-2 text-end text-text-muted">{line.number}</span>
      <LtrData className={`min-w-0 flex-1 ${wrap ? 'whitespace-pre-wrap [overflow-wrap:anywhere]' : 'whitespace-pre'}`}>
        {line.content === '' ? ' ' : line.content}
      </LtrData>
    </button>
  );
}

export interface BlockCardProps {
  floating: boolean;
  side: PaneSide;
  block: LensBlock | undefined;
  lines: PaneLine[];
  picking: LinePicking;
  isDraggable: boolean;
  blockDrag: BlockDrag;
  onAccept?(blockId: string): void;
  onReject?(blockId: string): void;
  acceptLabel: string;
  rejectLabel: string;
}

export function BlockCard({ floating, side, block, lines, picking, isDraggable, blockDrag, onAccept, onReject, acceptLabel, rejectLabel }: BlockCardProps) {
  const { drag, onPointerDown, onPointerMove, finish } = blockDrag;
  const dragging = drag?.moving ?? false;
  return (
    <div
      data-testid={floating ? undefined : `lens-block-${side}`}
      className={`group relative my-1 rounded-md border ps-2 ${BLOCK_TONE[side]} ${!floating && dragging ? 'opacity-20' : ''} ${isDraggable ? 'touch-none' : ''}`}
      style={
        floating && drag
          ? {
              transform: `translate(${drag.dx}px, ${drag.dy}px) scale(1.05)`,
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
      {lines.map((line) => (
        <PaneLineRow key={line.number} line={line} wrap picking={picking} />
      ))}
      {!floating && block && (onAccept || onReject) ? (
        <div className="absolute end-1 top-1 hidden gap-1 group-focus-within:flex group-hover:flex">
          {onAccept ? (
            <button
              type="button"
              data-block-action="accept"
              title={acceptLabel}
              aria-label={acceptLabel}
              onClick={() => onAccept(block.id)}
              className="rounded border border-border bg-surface px-1.5 text-xs hover:bg-surface-hover"
            >
              ✓
            </button>
          ) : null}
          {onReject ? (
            <button
              type="button"
              data-block-action="reject"
              title={rejectLabel}
              aria-label={rejectLabel}
              onClick={() => onReject(block.id)}
              className="rounded border border-border bg-surface px-1.5 text-xs hover:bg-surface-hover"
            >
              ✕
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
