// One pane of the three-way lens: a version's lines with its changed block drawn as a card. In the
// current and incoming panes the block can be taken or excluded by its buttons or dragged to the
// middle of the window, and single lines can be picked for a composed result.
import type { RefObject } from 'react';
import { LtrData } from '../../shared/DataText';
import { WindowedRows } from '../../shared/WindowedRows';
import { paneSegments, type LensBlock, type LineRange, type PaneLine } from './conflictText';
import { BlockCard, PANE_ROW_HEIGHT, PaneLineRow, type LinePicking, type PaneSide } from './CodePaneParts';
import { useBlockDrag } from './useBlockDrag';

export type { PaneSide } from './CodePaneParts';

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

const rangeOf = (side: PaneSide, block: LensBlock): LineRange =>
  side === 'left' ? block.oursRange : side === 'center' ? block.resultRange : block.theirsRange;

const BLOCK = Symbol('block');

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
  const picking: LinePicking = { selectable, picked: new Set(selectedLineNumbers), onLineToggle: props.onLineToggle };
  const blockDrag = useBlockDrag({ isDraggable, block, onDragStart: props.onDragStart, onDragEnd: props.onDragEnd, onAccept: props.onAccept });
  const { drag } = blockDrag;

  const dragging = drag?.moving ?? false;
  const hasBlock = !!block && segments.block.length > 0;
  const items: Array<PaneLine | typeof BLOCK> = hasBlock ? [...segments.before, BLOCK, ...segments.after] : [...segments.before, ...segments.after];
  // The card's margins and border around its rows. The block is measured once drawn, so its
  // wrapped, taller rows leave the windowing intact.
  const blockHeight = segments.block.length * PANE_ROW_HEIGHT + 10;
  const card = (floating: boolean) => (
    <BlockCard
      floating={floating}
      side={side}
      block={block}
      lines={segments.block}
      picking={picking}
      isDraggable={isDraggable}
      blockDrag={blockDrag}
      onAccept={props.onAccept}
      onReject={props.onReject}
      acceptLabel={acceptLabel}
      rejectLabel={rejectLabel}
    />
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
                <PaneLineRow key={item.number} line={item} picking={picking} />
              );
            }}
          />
        </div>
      </div>
    </section>
  );
}
