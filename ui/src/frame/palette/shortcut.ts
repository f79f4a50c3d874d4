// The palette's keys: Ctrl+K (or Command+K) everywhere, text fields included; "/" only outside
// editable elements and only when no view (such as the history filter) handled it first. Neither
// opens the palette while a modal dialog is open: it would open underneath and take the typing.
import { useEffect } from 'react';
import { isEditableTarget } from '../frameModel';
import { useCommandPalette } from './paletteStore';

export type PaletteKey = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'defaultPrevented' | 'target'>;

export function isPaletteShortcut(event: PaletteKey): boolean {
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k') return true;
  if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey) return false;
  return !event.defaultPrevented && !isEditableTarget(event.target);
}

/** A modal dialog (or an agent proposal card) is open over the window. */
export const modalDialogOpen = (root: ParentNode = document) => root.querySelector('[data-modal-layer], [role="dialog"][aria-modal="true"]') !== null;

/** Listens for the palette's keys for as long as the frame is mounted. */
export function usePaletteShortcut(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isPaletteShortcut(event)) return;
      const palette = useCommandPalette.getState();
      if (!palette.isOpen && modalDialogOpen()) return;
      event.preventDefault();
      palette.toggle();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
