// The palette's keys: Ctrl+K (or Command+K) everywhere, text fields included; "/" only outside
// editable elements and only when no view (such as the history filter) handled it first.
import { useEffect } from 'react';
import { isEditableTarget } from '../frame/frameModel';
import { useCommandPalette } from './paletteStore';

export type PaletteKey = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'defaultPrevented' | 'target'>;

export function isPaletteShortcut(event: PaletteKey): boolean {
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k') return true;
  if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey) return false;
  return !event.defaultPrevented && !isEditableTarget(event.target);
}

/** Listens for the palette's keys for as long as the frame is mounted. */
export function usePaletteShortcut(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isPaletteShortcut(event)) return;
      event.preventDefault();
      useCommandPalette.getState().toggle();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
