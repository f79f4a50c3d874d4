// What a key pressed in the history panel does, decided from the key and the panel's state alone;
// the panel carries the action out.
import { isNavigationKey, listingEdge, navigate } from './historyPanelModel';

export interface PanelKey {
  key: string;
  code: string;
  altKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  /** Focus is in a text field. */
  editing: boolean;
}

export interface PanelKeyState {
  selectedIndex: number;
  count: number;
  filtering: boolean;
  hasMore: boolean;
  windowStart: number;
  /** A menu or popover over the list takes the keys. */
  covered: boolean;
}

export type PanelKeyAction =
  | { kind: 'focusFilter' }
  | { kind: 'stepMatch'; step: 1 | -1 }
  | { kind: 'edge'; edge: 'start' | 'end' }
  | { kind: 'select'; index: number }
  | { kind: 'toggleCompareBase' }
  | { kind: 'goToCompareBase' }
  | { kind: 'swapCompareBase' }
  | { kind: 'escape' }
  | { kind: 'none' };

/** Whether the key's default is taken: every action but Escape and a key the panel leaves alone. */
export const takesKey = (action: PanelKeyAction) => action.kind !== 'none' && action.kind !== 'escape';

export function panelKeyAction(event: PanelKey, state: PanelKeyState): PanelKeyAction {
  const modified = event.altKey || event.ctrlKey || event.metaKey;
  if ((event.key === '/' || event.code === 'Slash' || event.code === 'NumpadDivide') && !modified && !event.editing) return { kind: 'focusFilter' };
  if (event.editing || modified || state.covered) return { kind: 'none' };
  if ((event.key === 'Enter' || event.key === 'F3') && state.filtering) return { kind: 'stepMatch', step: event.shiftKey ? -1 : 1 };
  if (isNavigationKey(event.key)) {
    // Home and End reach the listing's ends, also where they lie beyond the shown window.
    const edge = listingEdge(event.key, { hasMore: state.hasMore, windowStart: state.windowStart, filtering: state.filtering });
    if (edge) return { kind: 'edge', edge };
    // An empty list takes the key and moves nowhere (index -1).
    return { kind: 'select', index: navigate(event.key, state.selectedIndex, state.count) };
  }
  switch (event.key.toLowerCase()) {
    case 'b':
      return { kind: 'toggleCompareBase' };
    case 'g':
      return { kind: 'goToCompareBase' };
    case 's':
      return { kind: 'swapCompareBase' };
  }
  return event.key === 'Escape' ? { kind: 'escape' } : { kind: 'none' };
}
