// Where the commit menu sits, whether Shift shows its advanced variants, and what closes it: a
// press outside or Escape. Opening it reads the latest restore point (a failed read is said).
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { placeMenu } from '../../rewrite';
import { readLatestRestorePoint } from '../restorePointRead';

export const MENU_WIDTH = 288;

export function useCommitMenuFrame(isOpen: boolean, position: { x: number; y: number }, closeMenu: () => void) {
  const menuRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: position.x, top: position.y });
  const [advanced, setAdvanced] = useState(false);
  useLayoutEffect(() => {
    if (!isOpen) return;
    const height = menuRef.current?.offsetHeight ?? 0;
    setPlace(placeMenu(position.x, position.y, MENU_WIDTH, height, window.innerWidth, window.innerHeight));
  }, [isOpen, position, advanced]);
  useEffect(() => {
    if (!isOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) closeMenu();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeMenu();
      if (event.key === 'Shift') setAdvanced(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === 'Shift') setAdvanced(false);
    };
    readLatestRestorePoint();
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKeyUp);
    return () => {
      setAdvanced(false);
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKeyUp);
    };
  }, [isOpen, closeMenu]);
  return { menuRef, place, advanced };
}
