// The palette's effects: the opening text, the search cache per repository, Escape and the quiet search.
import { useEffect, useState } from 'react';
import { SEARCH_QUIET_MS, usePaletteSearch } from './paletteStore';

export function usePaletteWiring(isOpen: boolean, initialSearch: string, repoId: string | null, close: () => void) {
  const [input, setInput] = useState('');

  useEffect(() => {
    if (isOpen) setInput(initialSearch);
    else {
      setInput('');
      usePaletteSearch.getState().clear();
    }
    // Only the moment of opening takes the stored text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen]);

  useEffect(() => {
    usePaletteSearch.getState().clear();
  }, [repoId]);

  // Escape closes the palette wherever the focus is; a dialog above it takes the key first.
  useEffect(() => {
    if (!isOpen) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      close();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [isOpen, close]);

  useEffect(() => {
    if (!isOpen || !repoId) return;
    const timer = setTimeout(() => void usePaletteSearch.getState().search(repoId, input), SEARCH_QUIET_MS);
    return () => clearTimeout(timer);
  }, [input, isOpen, repoId]);

  return [input, setInput] as const;
}
