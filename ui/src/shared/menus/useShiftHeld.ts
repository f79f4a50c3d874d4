// Whether Shift is held. The listener stays on while the owner is mounted, so a Shift pressed
// before a menu opens already counts; a closed menu forgets it.
import { useEffect, useState } from 'react';

export function useShiftHeld(active: boolean): boolean {
  const [held, setHeld] = useState(false);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Shift') setHeld(event.type === 'keydown');
    };
    const onBlur = () => setHeld(false);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKey);
      window.removeEventListener('blur', onBlur);
    };
  }, []);
  return active && held;
}
