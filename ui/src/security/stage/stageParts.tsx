// Small layout pieces of the security stage and the integrations section.
import type { ReactNode } from 'react';

export const CARD = 'flex flex-col gap-3 rounded-xl border border-border bg-surface p-4';

export function SectionHeader({ title, description, action }: { title: ReactNode; description?: ReactNode; action?: ReactNode }) {
  return (
    <header className="flex flex-wrap items-start justify-between gap-2">
      <div className="min-w-0">
        <h3 className="text-base font-semibold">{title}</h3>
        {description ? <p className="text-sm text-text-muted">{description}</p> : null}
      </div>
      {action}
    </header>
  );
}

export function Switch({
  label,
  help,
  checked,
  disabled,
  onChange,
}: {
  label: ReactNode;
  help?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onChange(value: boolean): void;
}) {
  return (
    <label className="flex items-start gap-2 text-sm">
      <input type="checkbox" role="switch" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} className="mt-0.5" />
      <span>
        <span className="font-medium">{label}</span>
        {help ? <span className="block text-text-muted">{help}</span> : null}
      </span>
    </label>
  );
}
