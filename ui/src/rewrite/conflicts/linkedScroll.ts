// Linked scrolling of the lens panes: the pane the user scrolls leads until the next animation
// frame and moves the others to its position, so their own scroll events do not echo back.
import { useEffect, useEffectEvent, type RefObject } from 'react';

// Panes already within this distance are left alone, so sub-pixel rounding does not start a loop.
const TOLERANCE_PX = 2;

export function linkScrolling(panes: HTMLElement[], schedule: (callback: () => void) => unknown = requestAnimationFrame): () => void {
  let leader: HTMLElement | null = null;
  const listeners = panes.map((pane) => {
    const onScroll = () => {
      if (leader && leader !== pane) return;
      leader = pane;
      for (const other of panes) {
        if (other !== pane && Math.abs(other.scrollTop - pane.scrollTop) > TOLERANCE_PX) other.scrollTop = pane.scrollTop;
      }
      schedule(() => {
        leader = null;
      });
    };
    pane.addEventListener('scroll', onScroll, { passive: true });
    return () => pane.removeEventListener('scroll', onScroll);
  });
  return () => listeners.forEach((remove) => remove());
}

/** Links the panes behind the refs, bound again when `key` (the shown entry) changes. */
export function useLinkedScroll(refs: Array<RefObject<HTMLElement | null>>, key: unknown) {
  // Only a new entry mounts new panes.
  const mountedPanes = useEffectEvent(() => refs.map((ref) => ref.current).filter((pane): pane is HTMLElement => pane !== null));
  useEffect(() => {
    const panes = mountedPanes();
    return panes.length > 1 ? linkScrolling(panes) : undefined;
  }, [key]);
}
