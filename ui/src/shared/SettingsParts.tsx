// Building blocks every settings section draws with: a card, a labelled switch, a choice card and
// a small pill.
import type { ReactNode } from 'react';

export function SettingsCard({
  title,
  description,
  icon,
  children,
  id,
  testId,
}: {
  title: ReactNode;
  description?: ReactNode;
  icon?: ReactNode;
  children?: ReactNode;
  id?: string;
  testId?: string;
}) {
  return (
    <section id={id} data-testid={testId} className="rounded-xl border border-border bg-surface p-4 shadow-sm">
      <header className="flex items-start gap-3">
        {icon ? <span className="mt-0.5 text-accent">{icon}</span> : null}
        <div className="min-w-0 flex-1">
          <h3 className="text-sm font-semibold text-text">{title}</h3>
          {description ? <p className="mt-1 text-xs text-text-muted">{description}</p> : null}
        </div>
      </header>
      {children ? <div className="mt-3 flex flex-col gap-3">{children}</div> : null}
    </section>
  );
}

export function Toggle({
  checked,
  onChange,
  label,
  stateText,
  disabled = false,
  testId,
}: {
  checked: boolean;
  onChange(next: boolean): void;
  label: string;
  stateText?: string;
  disabled?: boolean;
  testId?: string;
}) {
  return (
    <div className="flex items-center gap-3">
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        data-testid={testId}
        disabled={disabled}
        onClick={() => onChange(!checked)}
        className={`relative inline-flex h-5 w-9 shrink-0 items-center rounded-full border border-border transition-colors disabled:opacity-50 ${checked ? 'bg-accent' : 'bg-surface-muted'}`}
      >
        <span
          className={`inline-block h-4 w-4 rounded-full bg-surface shadow transition-transform ${checked ? 'translate-x-4 rtl:-translate-x-4' : 'translate-x-0.5 rtl:-translate-x-0.5'}`}
        />
      </button>
      {stateText ? <span className="text-[11px] font-semibold tracking-wide text-text-muted">{stateText}</span> : null}
    </div>
  );
}

export function ChoiceCard({
  active,
  onSelect,
  title,
  description,
  children,
  testId,
  disabled = false,
}: {
  active: boolean;
  onSelect(): void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  testId?: string;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      aria-pressed={active}
      data-testid={testId}
      disabled={disabled}
      onClick={onSelect}
      className={`flex flex-col gap-1 rounded-lg border p-3 text-start text-sm transition-colors disabled:opacity-50 ${active ? 'border-accent ring-1 ring-accent bg-accent-transparent' : 'border-border hover:bg-surface-hover'}`}
    >
      {children}
      <span className="font-semibold text-text">{title}</span>
      {description ? <span className="text-xs text-text-muted">{description}</span> : null}
    </button>
  );
}

export function RadioRow<T extends string>({
  name,
  value,
  options,
  onChange,
  label,
}: {
  name: string;
  value: T;
  options: ReadonlyArray<{ value: T; label: ReactNode; badge?: ReactNode }>;
  onChange(value: T): void;
  label?: string;
}) {
  return (
    <div role="radiogroup" aria-label={label} className="flex flex-wrap gap-2">
      {options.map((option) => (
        <label
          key={option.value}
          className={`flex cursor-pointer items-center gap-2 rounded-md border px-3 py-1.5 text-sm ${value === option.value ? 'border-accent bg-accent-transparent' : 'border-border'}`}
        >
          <input type="radio" name={name} value={option.value} checked={value === option.value} onChange={() => onChange(option.value)} />
          <span>{option.label}</span>
          {option.badge ? <span className="rounded bg-accent px-1 text-[10px] font-bold text-accent-contrast">{option.badge}</span> : null}
        </label>
      ))}
    </div>
  );
}

export type PillTone = 'neutral' | 'success' | 'warning' | 'danger' | 'info' | 'accent';

const PILL_TONES: Record<PillTone, string> = {
  neutral: 'border-border text-text-muted',
  success: 'border-risk-low-border bg-risk-low-bg text-success',
  warning: 'border-risk-medium-border bg-risk-medium-bg text-warning',
  danger: 'border-danger text-danger',
  info: 'border-info-box-border bg-info-box-bg text-info',
  accent: 'border-accent text-accent',
};

export function Pill({ tone = 'neutral', children, title, testId }: { tone?: PillTone; children: ReactNode; title?: string; testId?: string }) {
  return (
    <span
      title={title}
      data-testid={testId}
      className={`inline-flex items-center gap-1 rounded-full border px-2 py-0.5 text-[11px] font-semibold ${PILL_TONES[tone]}`}
    >
      {children}
    </span>
  );
}
