// The interface's one modal frame: a full-window layer with a dimmed backdrop and a panel of
// header, scrolling body and optional footer. Escape closes only the topmost open shell.
import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useIntl } from 'react-intl';
import { X } from 'lucide-react';

export type ModalSize = 'sm' | 'md' | 'lg' | 'xl' | '2xl' | '5xl';

const SIZE_CLASS: Record<ModalSize, string> = {
  sm: 'max-w-md',
  md: 'max-w-lg',
  lg: 'max-w-xl',
  xl: 'max-w-2xl',
  '2xl': 'max-w-4xl',
  '5xl': 'max-w-5xl',
};

export interface ModalShellProps {
  isOpen: boolean;
  onClose: () => void;
  title: ReactNode;
  label?: string;
  description?: ReactNode;
  badge?: ReactNode;
  size?: ModalSize;
  children?: ReactNode;
  footer?: ReactNode;
  bodyClassName?: string;
  panelClassName?: string;
  closeDisabled?: boolean;
  closeDisabledReason?: string;
}

const FOCUSABLE =
  '[autofocus], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

function firstFocusable(container: Element | null): HTMLElement | null {
  return container?.querySelector<HTMLElement>(FOCUSABLE) ?? null;
}

function isTopmost(layer: HTMLElement | null): boolean {
  const layers = document.querySelectorAll('[data-modal-layer]');
  return layers.length > 0 && layers[layers.length - 1] === layer;
}

export function ModalShell(props: ModalShellProps) {
  const { isOpen } = props;
  if (!isOpen || typeof document === 'undefined') return null;
  return createPortal(<OpenModal {...props} />, document.body);
}

function OpenModal({
  onClose,
  title,
  label,
  description,
  badge,
  size = 'lg',
  children,
  footer,
  bodyClassName = '',
  panelClassName = '',
  closeDisabled = false,
  closeDisabledReason,
}: ModalShellProps) {
  const intl = useIntl();
  const layerRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  const closeRef = useRef({ onClose, closeDisabled });
  closeRef.current = { onClose, closeDisabled };

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const timer = setTimeout(() => {
      const target = firstFocusable(bodyRef.current) ?? firstFocusable(panelRef.current) ?? panelRef.current;
      target?.focus();
    }, 0);
    return () => {
      clearTimeout(timer);
      if (previous && previous.isConnected) previous.focus();
    };
  }, []);

  useEffect(() => {
    // Capture on the window so the key is taken before overlays below the dialog see it.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || !isTopmost(layerRef.current)) return;
      event.preventDefault();
      event.stopPropagation();
      if (!closeRef.current.closeDisabled) closeRef.current.onClose();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);

  const reason =
    closeDisabledReason ??
    intl.formatMessage({
      id: 'modal.closeDisabledReason',
      defaultMessage: 'This dialog cannot be closed while the current operation is running.',
    });

  return (
    <div ref={layerRef} data-modal-layer className="fixed inset-0 z-[1000] flex items-center justify-center p-2">
      <div
        data-modal-backdrop
        aria-hidden
        className="absolute inset-0 bg-black/45 backdrop-blur-sm"
        onClick={() => {
          if (!closeDisabled) onClose();
        }}
      />
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={label ? undefined : titleId}
        aria-describedby={description ? descriptionId : undefined}
        tabIndex={-1}
        className={`relative flex max-h-[calc(100vh-1rem)] w-full flex-col overflow-hidden rounded-2xl border border-border bg-surface text-text shadow-[var(--shadow-surface-strong)] outline-none ${SIZE_CLASS[size]} ${panelClassName}`}
      >
        <div className="flex items-start gap-3 border-b border-border px-5 pt-4 pb-3">
          <div className="min-w-0 flex-1">
            {badge ? (
              <div className="mb-1.5 inline-flex rounded-full border border-accent/30 bg-accent/10 px-2 py-0.5 text-[0.65rem] font-semibold tracking-wider text-accent uppercase">
                {badge}
              </div>
            ) : null}
            <h2 id={titleId} className="text-lg font-semibold leading-snug">
              {title}
            </h2>
            {description ? (
              <p id={descriptionId} className="mt-1 text-sm text-text-muted">
                {description}
              </p>
            ) : null}
          </div>
          <button
            type="button"
            onClick={onClose}
            disabled={closeDisabled}
            title={closeDisabled ? reason : undefined}
            aria-label={intl.formatMessage({ id: 'modal.closeDialog', defaultMessage: 'Close dialog' })}
            className="inline-flex shrink-0 items-center gap-1 rounded-lg px-2 py-1 text-xs text-text-muted hover:bg-surface-hover hover:text-text"
          >
            <X aria-hidden className="size-3.5" />
            {intl.formatMessage({ id: 'modal.close', defaultMessage: 'Close' })}
          </button>
        </div>
        <div ref={bodyRef} className={`min-h-0 flex-1 overflow-y-auto px-5 py-4 ${bodyClassName}`}>
          {children}
        </div>
        {footer ? <div className="flex flex-wrap items-center justify-end gap-2 border-t border-border px-5 py-3">{footer}</div> : null}
      </div>
    </div>
  );
}
