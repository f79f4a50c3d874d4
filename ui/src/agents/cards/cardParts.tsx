// The small pieces a proposal card is made of: a labelled fact, a toned notice and the
// acknowledgement a destructive approval needs.
import type { ReactNode } from 'react';

export function Detail({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="flex gap-2 text-sm">
      <span className="shrink-0 text-text-muted">{label}:</span>
      <span className="min-w-0 break-all font-mono text-text">{value}</span>
    </div>
  );
}

export function Box({ tone, children }: { tone: 'danger' | 'medium' | 'info'; children: ReactNode }) {
  const classes = {
    danger: 'border-danger/30 bg-danger/10 text-danger',
    medium: 'border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]',
    info: 'border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] text-[var(--color-info-box)]',
  }[tone];
  return <div className={`rounded-lg border p-3 text-sm ${classes}`}>{children}</div>;
}

export function Acknowledgement({
  text,
  acknowledged,
  setAcknowledged,
  busy,
}: {
  text: string;
  acknowledged: boolean;
  setAcknowledged(value: boolean): void;
  busy: boolean;
}) {
  return (
    <label className="flex items-start gap-2 text-sm text-text">
      <input
        type="checkbox"
        data-testid="agent-acknowledge"
        checked={acknowledged}
        disabled={busy}
        onChange={(event) => setAcknowledged(event.target.checked)}
        className="mt-0.5"
      />
      <span>{text}</span>
    </label>
  );
}
