// The inspector's shared looks: its small buttons, a pressed one, and the tones of change letters and safety badges.
export const SMALL = 'rounded border border-border px-1.5 py-0.5 text-[11px] hover:bg-surface-hover disabled:opacity-50';
export const PRESSED = 'bg-accent text-accent-contrast border-accent';
export const STATUS_TONE: Record<string, string> = { A: 'text-success', D: 'text-danger', M: 'text-warning' };
export const TONE_CLASS = {
  restore: 'bg-accent/15 text-accent',
  recovery: 'bg-upstream-bg text-upstream border border-upstream-border',
  merge: 'bg-risk-medium-bg text-risk-medium border border-risk-medium-border',
} as const;
