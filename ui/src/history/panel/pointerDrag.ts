// Drag-to-merge with the pointer, which works where native drag and drop does not: a press on a
// row, graph node or reference badge becomes a drag after 6 px, the row under the pointer is the
// drop target, and the release decides. A click that ends a drag is swallowed once.
import { useCallback, useEffect, useRef, useMemo, useState } from 'react';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { useRepo } from '../../session/pageSession';
import { decideDrop, POINTER_DRAG_THRESHOLD_PX } from '../../rewrite';

interface PointerDrag {
  source: string;
  startX: number;
  startY: number;
  pointerId: number;
  active: boolean;
}

const rowUnder = (x: number, y: number): string | null =>
  (typeof document.elementFromPoint === 'function' ? document.elementFromPoint(x, y) : null)?.closest('[data-commit-id]')?.getAttribute('data-commit-id') ??
  null;

export function usePointerDragMerge(onRelease: (source: string, targetId: string | null) => void) {
  const drag = useRef<PointerDrag | null>(null);
  const suppressClick = useRef(false);
  const lastTarget = useRef<string | null>(null);
  const release = useRef(onRelease);
  release.current = onRelease;

  const begin = useCallback(
    (event: { button: number; pointerId: number; clientX: number; clientY: number; pointerType?: string; buttons?: number }, source: string) => {
      if (event.button !== 0 || source === WIP_NODE_ID) return;
      if (event.pointerType === 'mouse' && event.buttons !== undefined && event.buttons !== 1) return;
      drag.current = { source, startX: event.clientX, startY: event.clientY, pointerId: event.pointerId, active: false };
      lastTarget.current = null;
    },
    [],
  );

  useEffect(() => {
    const clear = () => {
      drag.current = null;
      lastTarget.current = null;
      const history = useHistory.getState();
      if (history.draggingRef !== null) history.stopDragging();
      if (history.dropTargetCommitId !== null) history.setDropTarget(null);
    };
    const onMove = (event: PointerEvent) => {
      const current = drag.current;
      if (!current || event.pointerId !== current.pointerId) return;
      if (!current.active) {
        if (Math.hypot(event.clientX - current.startX, event.clientY - current.startY) < POINTER_DRAG_THRESHOLD_PX) return;
        current.active = true;
        suppressClick.current = true;
        useHistory.getState().startDragging(current.source);
      }
      event.preventDefault();
      const row = rowUnder(event.clientX, event.clientY);
      const history = useHistory.getState();
      const target = row && row !== WIP_NODE_ID && row !== current.source ? row : history.dropTargetCommitId;
      if (row && target === row && target !== history.dropTargetCommitId) history.setDropTarget(target);
      if (target) lastTarget.current = target;
    };
    const onUp = (event: PointerEvent) => {
      const current = drag.current;
      if (!current || event.pointerId !== current.pointerId) return;
      if (current.active) {
        event.preventDefault();
        const row = rowUnder(event.clientX, event.clientY);
        const target = row && row !== WIP_NODE_ID ? row : lastTarget.current;
        const source = current.source;
        clear();
        release.current(source, target);
      } else clear();
    };
    const onCancel = () => clear();
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
    };
  }, []);

  /** True once for the click that ends a drag. */
  const consumeClick = useCallback(() => {
    if (!suppressClick.current) return false;
    suppressClick.current = false;
    return true;
  }, []);

  // One object while the two stay, so rows that take it keep their memo.
  return useMemo(() => ({ begin, consumeClick }), [begin, consumeClick]);
}

/** Drag-to-merge for the panel: a drop on another commit opens the guarded merge, any other drop says why not. */
export function useDragMerge() {
  const notify = useToastStore((state) => state.show);
  const [mergeSource, setMergeSource] = useState<string | null>(null);
  const pointerDrag = usePointerDragMerge((source, targetId) => {
    const decision = decideDrop(source, targetId, useRepo.getState().head);
    if (decision.kind === 'merge') setMergeSource(decision.source);
    else notify(decision.message, decision.tone, decision.durationMs);
  });
  return { mergeSource, closeMerge: () => setMergeSource(null), pointerDrag };
}
