// Holding the page beneath a modal still while the modal waits on work that changes that page.
// The modal's backdrop blurs the whole window, and every change drawn beneath it makes the
// compositor blur the window again: a repository opening under the picker redrew its panels'
// loading states, branches and rows there about ten times, which cost as much CPU as reading them.
// While held, the page is laid out as usual (lists measure, rows mount, requests go out) but not
// painted, and the backdrop has only the flat page colour left to blur (styles.css); the page is
// painted again in the commit that ends the hold, so the modal's close shows the finished frame at
// once.
import { useLayoutEffect } from 'react';

const HOLDERS = 'frameHeld';

/** How many holds are on `body` now; the attribute itself is the count, so none outlives its holder. */
function holders(body: HTMLElement): number {
  const count = Number(body.dataset[HOLDERS] ?? 0);
  return Number.isInteger(count) && count > 0 ? count : 0;
}

function setHolders(body: HTMLElement, count: number): void {
  if (count > 0) body.dataset[HOLDERS] = String(count);
  else delete body.dataset[HOLDERS];
}

/** Holds the frame beneath the modal layers still while `active` and the calling component is mounted. */
export function useHoldFrameBeneath(active: boolean): void {
  useLayoutEffect(() => {
    if (!active || typeof document === 'undefined') return undefined;
    const body = document.body;
    setHolders(body, holders(body) + 1);
    return () => setHolders(body, holders(body) - 1);
  }, [active]);
}
