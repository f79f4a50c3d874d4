// The hunk and change actions are one stop of the Tab order, the one last focused (the first at
// first); arrow keys move between them. A long diff would otherwise hold the keyboard in its rows,
// every row drawn as focus reaches it bringing more stops, and the regions after it would never be
// reached.
import { useState, type FocusEvent as ReactFocusEvent, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from 'react';
import { FIRST_ACTION } from './diffRows';

export function useActionStop(scroller: RefObject<HTMLDivElement | null>) {
  const [actionStop, setActionStop] = useState<string | null>(null);
  const stopOf = (key: string) => (key === (actionStop ?? FIRST_ACTION) ? 0 : -1);
  const onActionKey = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const target = event.target as HTMLElement;
    if (!target.dataset.diffAction || !scroller.current) return;
    const all = [...scroller.current.querySelectorAll<HTMLElement>('[data-diff-action]')];
    const next = all[all.indexOf(target) + (event.key === 'ArrowDown' ? 1 : -1)];
    if (!next) return;
    event.preventDefault();
    next.focus();
  };
  const onActionFocus = (event: ReactFocusEvent<HTMLDivElement>) => {
    const key = (event.target as HTMLElement).dataset.diffAction;
    if (key) setActionStop(key);
  };
  return { stopOf, onActionKey, onActionFocus };
}
