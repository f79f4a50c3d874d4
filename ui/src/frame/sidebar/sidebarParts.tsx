// Small building blocks of the references sidebar: a collapsible section, a pill, a row and a
// list of rows.
import type { MouseEvent, ReactNode } from 'react';
import { ChevronDown, ChevronRight } from 'lucide-react';
import { PageEndRow } from '../../shared/PageEndRow';
import { WindowedRows } from '../../shared/WindowedRows';

const noop = () => undefined;

/** Opens a row's menu where the pointer is. */
export const openMenuAtPointer = (event: MouseEvent, run: (x: number, y: number) => void) => run(event.clientX, event.clientY);

/** Longer reference lists than this draw only the rows near the sidebar's visible part. */
export const WINDOWING_THRESHOLD = 150;

/**
 * A reference list in the sidebar's scroll region, every row of one height. Its sections open and
 * close above it, so it follows where it sits; a short list is drawn whole, rows as they are.
 */
export function ReferenceRows<T>({
  items,
  rowHeight,
  render,
  more,
}: {
  items: readonly T[];
  rowHeight: number;
  render(item: T): ReactNode;
  /** A list read in pages: a last row that stands for the rows not read yet, and asks for them once drawn. */
  more?: { label: string; ask(): void };
}) {
  const count = items.length + (more ? 1 : 0);
  return (
    <WindowedRows
      count={count}
      heightOf={() => rowHeight}
      keyOf={(index) => index}
      render={(index) =>
        index < items.length ? (
          render(items[index])
        ) : (
          <PageEndRow key="more" label={more?.label ?? ''} ask={more?.ask ?? noop} rows={items.length} height={rowHeight} />
        )
      }
      windowFrom={WINDOWING_THRESHOLD + 1}
      fixedHeights
      inFlow="bare"
    />
  );
}

export function SidebarSection({
  id,
  title,
  open,
  onToggle,
  actions,
  children,
}: {
  id: string;
  title: string;
  open: boolean;
  onToggle(): void;
  actions?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section data-section={id} className="group/section flex flex-col border-b border-border py-1">
      <div className="flex items-center gap-1 px-2">
        <button
          type="button"
          aria-expanded={open}
          onClick={onToggle}
          className="flex flex-1 items-center gap-1 py-1 text-start text-xs font-semibold tracking-wide text-text-muted uppercase hover:text-text"
        >
          {open ? <ChevronDown aria-hidden className="h-3.5 w-3.5" /> : <ChevronRight aria-hidden className="h-3.5 w-3.5 rtl:rotate-180" />}
          <span>{title}</span>
        </button>
        {actions}
      </div>
      {open ? <div className="flex flex-col gap-0.5 px-1 pb-1">{children}</div> : null}
    </section>
  );
}

export function Pill({
  children,
  title,
  tone = 'muted',
  ...rest
}: {
  children: ReactNode;
  title?: string;
  tone?: 'muted' | 'accent' | 'warning' | 'danger' | 'tag' | 'upstream';
  'data-pill'?: string;
}) {
  const tones = {
    muted: 'border-border text-text-muted',
    accent: 'border-accent/50 text-accent',
    warning: 'border-[var(--color-warning)]/50 text-[var(--color-warning)]',
    danger: 'border-danger/50 text-danger',
    tag: 'border-[var(--color-tag-border)] bg-[var(--color-tag-bg)] text-[var(--color-tag)]',
    upstream: 'border-[var(--color-upstream-border)] bg-[var(--color-upstream-bg)] text-[var(--color-upstream)]',
  };
  return (
    <span
      title={title}
      data-pill={rest['data-pill']}
      className={`inline-flex shrink-0 items-center rounded-full border px-1.5 text-[10px] leading-4 font-semibold ${tones[tone]}`}
    >
      {children}
    </span>
  );
}

export function SidebarRow({
  title,
  active = false,
  disabled = false,
  onClick,
  onContextMenu,
  children,
  ...rest
}: {
  title: string;
  active?: boolean;
  disabled?: boolean;
  onClick?(): void;
  onContextMenu?(event: MouseEvent<HTMLElement>): void;
  children: ReactNode;
  'data-row'?: string;
}) {
  return (
    <div
      role="button"
      tabIndex={disabled ? -1 : 0}
      aria-disabled={disabled || undefined}
      aria-current={active || undefined}
      title={title}
      data-row={rest['data-row']}
      onClick={disabled ? undefined : onClick}
      onKeyDown={(event) => {
        if (!disabled && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          onClick?.();
        }
      }}
      onContextMenu={(event) => {
        if (!onContextMenu) return;
        event.preventDefault();
        onContextMenu(event);
      }}
      className={`group/row flex min-w-0 items-center gap-1.5 rounded-md px-2 py-1 text-sm ${active ? 'bg-accent/10 text-text' : 'text-text'} ${disabled ? 'opacity-60' : 'cursor-pointer hover:bg-surface-hover'}`}
    >
      {children}
    </div>
  );
}

export function EmptyNote({ title, hint, children }: { title: string; hint?: string; children?: ReactNode }) {
  return (
    <div className="flex flex-col gap-1 px-2 py-1.5 text-xs text-text-muted">
      <p className="font-medium text-text">{title}</p>
      {hint ? <p>{hint}</p> : null}
      {children}
    </div>
  );
}

export const ICON_BUTTON =
  'inline-flex h-6 min-w-6 items-center justify-center rounded-md px-1 text-xs text-text-muted hover:bg-surface-hover hover:text-text disabled:opacity-50';
