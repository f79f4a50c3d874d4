// Dragging changes between the two sections: the native drag where it works, a pointer drag where
// it does not, and the one click that ends a pointer drag kept from opening the row.
import { useCallback, useEffect, useRef, useState, type DragEvent, type PointerEvent } from 'react';
import type { ChangeRecord } from '../session/status/changeRecords';
import { CHANGE_DRAG_TYPES, dropAction, payloadFromTransfer, pointerDragStarted, type ChangeDragPayload, type Section } from './changeDrag';
import { move } from './panelMoves';

interface PointerDrag {
  payload: ChangeDragPayload;
  x: number;
  y: number;
  active: boolean;
}

export interface ChangeDrag {
  hoverZone: Section | null;
  startNativeDrag: (event: DragEvent, payload: ChangeDragPayload) => void;
  startPointerDrag: (event: PointerEvent, change: ChangeRecord) => void;
  /** True once for the click that ends a pointer drag; that click opens nothing. */
  takeSwallowedClick: () => boolean;
  dropOnSection: (event: DragEvent, section: Section) => void;
}

const zoneAt = (x: number, y: number): Section | null => {
  const element = document.elementFromPoint(x, y)?.closest('[data-drop-zone]');
  const zone = element?.getAttribute('data-drop-zone');
  return zone === 'staged' || zone === 'unstaged' ? zone : null;
};

export function useChangeDrag(changes: ChangeRecord[]): ChangeDrag {
  const [hoverZone, setHoverZone] = useState<Section | null>(null);
  const dragMemory = useRef<ChangeDragPayload | null>(null);
  const pointerDrag = useRef<PointerDrag | null>(null);
  const swallowClick = useRef(false);

  // The in-memory copy of a native drag lives until the drag ends or drops anywhere.
  useEffect(() => {
    const forget = () => {
      dragMemory.current = null;
    };
    window.addEventListener('dragend', forget);
    window.addEventListener('drop', forget);
    return () => {
      window.removeEventListener('dragend', forget);
      window.removeEventListener('drop', forget);
    };
  }, []);

  const drop = useCallback(
    (payload: ChangeDragPayload | null, target: Section) => {
      const action = dropAction(payload, target, changes);
      if (action) void move(action.action, action.paths);
    },
    [changes],
  );

  // Pointer drags work where the native mechanism does not.
  useEffect(() => {
    const onMove = (event: globalThis.PointerEvent) => {
      const drag = pointerDrag.current;
      if (!drag) return;
      if (!drag.active && !pointerDragStarted(event.clientX - drag.x, event.clientY - drag.y)) return;
      drag.active = true;
      const zone = zoneAt(event.clientX, event.clientY);
      setHoverZone(zone && zone !== (drag.payload.isStaged ? 'staged' : 'unstaged') ? zone : null);
    };
    const onUp = (event: globalThis.PointerEvent) => {
      const drag = pointerDrag.current;
      pointerDrag.current = null;
      setHoverZone(null);
      if (!drag?.active) return;
      // Only the click that ends this drag is ignored.
      swallowClick.current = true;
      setTimeout(() => {
        swallowClick.current = false;
      }, 0);
      const zone = zoneAt(event.clientX, event.clientY);
      if (zone) drop(drag.payload, zone);
    };
    const onCancel = () => {
      pointerDrag.current = null;
      setHoverZone(null);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
    };
  }, [drop]);

  const startNativeDrag = (event: DragEvent, payload: ChangeDragPayload) => {
    const text = JSON.stringify(payload);
    for (const type of CHANGE_DRAG_TYPES) event.dataTransfer.setData(type, text);
    event.dataTransfer.effectAllowed = 'move';
    dragMemory.current = payload;
    pointerDrag.current = null;
  };

  const startPointerDrag = (event: PointerEvent, change: ChangeRecord) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    pointerDrag.current = { payload: { paths: [change.path], isStaged: change.staged }, x: event.clientX, y: event.clientY, active: false };
  };

  const takeSwallowedClick = () => {
    if (!swallowClick.current) return false;
    swallowClick.current = false;
    return true;
  };

  const dropOnSection = (event: DragEvent, section: Section) => {
    event.preventDefault();
    drop(
      payloadFromTransfer((type) => event.dataTransfer.getData(type), dragMemory.current),
      section,
    );
    dragMemory.current = null;
  };

  return { hoverZone, startNativeDrag, startPointerDrag, takeSwallowedClick, dropOnSection };
}
