// Positions an open menu inside the window once its size is known (and again when it changes),
// and closes it on a mouse press outside it. Escape is handled by the menu surface.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { placeMenu } from './menuPlacement';

export function usePlacedMenu(
  isOpen: boolean,
  x: number,
  y: number,
  onClose: () => void,
  rules: { place?: boolean; pinBottom?: boolean; pinRight?: boolean } = {},
) {
  const ref = useRef<HTMLDivElement>(null);
  const [style, setStyle] = useState<CSSProperties>({ left: x, top: y });
  const { place = true, pinBottom = false, pinRight = false } = rules;

  useLayoutEffect(() => {
    if (!isOpen) return;
    const element = ref.current;
    if (!element || !place) {
      setStyle({ left: x, top: y });
      return;
    }
    const position = () => {
      const box = element.getBoundingClientRect();
      const spot = placeMenu({
        x,
        y,
        width: box.width,
        height: box.height,
        viewportWidth: window.innerWidth,
        viewportHeight: window.innerHeight,
        pinBottom,
        pinRight,
      });
      setStyle((shown) => (shown.left === spot.left && shown.top === spot.top ? shown : { left: spot.left, top: spot.top }));
    };
    position();
    // A menu grows after it opens (a status line, a list that loads): placed again from the same point.
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(position);
    observer.observe(element);
    return () => observer.disconnect();
  }, [isOpen, x, y, place, pinBottom, pinRight]);

  useEffect(() => {
    if (!isOpen) return;
    const onPress = (event: MouseEvent) => {
      if (ref.current && event.target instanceof Node && !ref.current.contains(event.target)) onClose();
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, [isOpen, onClose]);

  return { ref, style };
}

const MENU_ITEM_BASE =
  'flex w-full items-center gap-2 rounded-md px-2.5 py-1.5 text-start text-sm hover:bg-surface-hover focus:bg-surface-hover focus:outline-none disabled:cursor-not-allowed disabled:opacity-50';
export const MENU_ITEM = `${MENU_ITEM_BASE} text-text`;
export const MENU_ITEM_DANGER = `${MENU_ITEM_BASE} text-danger`;
export const MENU_SEPARATOR = 'my-1 border-t border-border';
export const MENU_QUICK =
  'flex flex-1 flex-col items-center gap-0.5 rounded-md border border-border px-1.5 py-1 text-[11px] text-text hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50';
