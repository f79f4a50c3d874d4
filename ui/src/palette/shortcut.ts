// The palette's keys: Ctrl+K (or Command+K) everywhere, text fields included; "/" only outside
// editable elements and only when no view (such as the history filter) handled it first.
import { isEditableTarget } from '../frame/frameModel';

export type PaletteKey = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'defaultPrevented' | 'target'>;

export function isPaletteShortcut(event: PaletteKey): boolean {
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'k') return true;
  if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey) return false;
  return !event.defaultPrevented && !isEditableTarget(event.target);
}
