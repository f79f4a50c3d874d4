// The history panel's hooks that hold no history: the size of an element, the panel's popovers
// and the layout shortcuts.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { layoutShortcut } from './panelControls';

export const isEditable = (target: EventTarget | null) =>
  target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));

export function useElementSize<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const element = ref.current;
    if (!element) return undefined;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, size] as const;
}

/** The stack, layout, legend and column popovers: one open at a time closes on a press outside them or on Escape. */
export function useHistoryPopovers() {
  const [stackOpen, setStackOpen] = useState(false);
  const [layoutOpen, setLayoutOpen] = useState(false);
  const [legendOpen, setLegendOpen] = useState(false);
  const [columnMenuAt, setColumnMenuAt] = useState<{ left: number; top: number } | null>(null);
  const anyPopoverOpen = stackOpen || layoutOpen || legendOpen || columnMenuAt !== null;
  const closePopovers = useCallback(() => {
    setStackOpen(false);
    setLayoutOpen(false);
    setLegendOpen(false);
    setColumnMenuAt(null);
  }, []);
  // The popovers close on a press outside all of them (their own buttons toggle) or on Escape.
  useEffect(() => {
    if (!anyPopoverOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest('[data-history-popover], [data-history-popover-toggle]')) return;
      closePopovers();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      closePopovers();
    };
    window.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [anyPopoverOpen, closePopovers]);
  return { stackOpen, setStackOpen, layoutOpen, setLayoutOpen, legendOpen, setLegendOpen, columnMenuAt, setColumnMenuAt, closePopovers };
}

/** Alt+1, Alt+2, Alt+3 and Alt+0 pick a layout preset or reset the layout. */
export function useLayoutShortcuts() {
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.defaultPrevented || isEditable(event.target)) return;
      const shortcut = layoutShortcut(event);
      if (!shortcut) return;
      event.preventDefault();
      const actions = useLayoutStore.getState().actions;
      if (shortcut === 'reset') actions.resetLayout();
      else actions.applyLayoutPreset(shortcut);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
