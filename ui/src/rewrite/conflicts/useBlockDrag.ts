// Dragging a pane's changed block to the middle of the window: a press becomes a drag only once the
// pointer moved a few pixels, so a click on a line still picks it; a drop on the middle takes it.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { dropsOnMiddle, type LensBlock } from './conflictText';

// A press becomes a drag only after the pointer moved this far, so a click on a line still picks it.
const DRAG_THRESHOLD_PX = 4;

export interface Drag {
  blockId: string;
  pointerId: number;
  startX: number;
  startY: number;
  dx: number;
  dy: number;
  moving: boolean;
}

export interface BlockDragInput {
  isDraggable: boolean;
  block: LensBlock | undefined;
  onDragStart?(blockId: string): void;
  onDragEnd?(): void;
  onAccept?(blockId: string): void;
}

export function useBlockDrag({ isDraggable, block, onDragStart, onDragEnd, onAccept }: BlockDragInput) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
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
      onDragStart?.(current.blockId);
    }
    update({ ...current, dx, dy, moving });
  };
  const finish = (event: ReactPointerEvent<HTMLDivElement>, dropped: boolean) => {
    const current = dragRef.current;
    if (!current || current.pointerId !== event.pointerId) return;
    update(null);
    if (!current.moving) return;
    onDragEnd?.();
    if (dropped && dropsOnMiddle(event.clientX, window.innerWidth)) onAccept?.(current.blockId);
  };
  return { drag, onPointerDown, onPointerMove, finish };
}

export type BlockDrag = ReturnType<typeof useBlockDrag>;
