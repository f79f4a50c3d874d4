// The panel every context menu is drawn on: focuses its first usable item and closes on Escape.
import { forwardRef, useEffect, useImperativeHandle, useRef, type CSSProperties, type HTMLAttributes, type ReactNode } from 'react';

export interface MenuSurfaceProps extends Omit<HTMLAttributes<HTMLDivElement>, 'children' | 'className' | 'style' | 'role' | 'tabIndex'> {
  children?: ReactNode;
  className?: string;
  positionClassName?: string;
  style?: CSSProperties;
  onDismiss?: () => void;
  role?: string;
  tabIndex?: number;
}

const FOCUSABLE = 'button:not([disabled]), a[href], [role="menuitem"]:not([aria-disabled="true"]), [tabindex]:not([tabindex="-1"])';

export const MenuSurface = forwardRef<HTMLDivElement, MenuSurfaceProps>(function MenuSurface(
  { children, className = '', positionClassName = 'fixed', style, onDismiss, role = 'menu', tabIndex = -1, ...rest },
  forwarded,
) {
  const element = useRef<HTMLDivElement>(null);
  useImperativeHandle(forwarded, () => element.current as HTMLDivElement);

  useEffect(() => {
    const surface = element.current;
    if (!surface) return;
    const first = surface.querySelector<HTMLElement>(FOCUSABLE);
    (first ?? surface).focus();
  }, []);

  useEffect(() => {
    if (!onDismiss) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      onDismiss();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onDismiss]);

  return (
    <div
      ref={element}
      role={role}
      tabIndex={tabIndex}
      style={style}
      className={`${positionClassName} z-50 flex max-h-[calc(100vh-1rem)] max-w-[calc(100vw-1rem)] flex-col overflow-auto rounded-lg border border-[var(--color-border)] bg-[var(--color-surface-elevated,var(--color-surface))] shadow-[var(--shadow-elevated,0_8px_24px_rgba(0,0,0,0.25))] backdrop-blur ${className}`}
      {...rest}
    >
      {children}
    </div>
  );
});
MenuSurface.displayName = 'MenuSurface';
