// The AI section's shared looks, the types its parts pass around and its mode toggle button.
import type { deriveProvider, providerInfo, useAiService, useProviderSettings } from '../../ai';

export const BUTTON = 'inline-flex items-center gap-1.5 rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-hover disabled:opacity-50';
export const FIELD = 'w-full rounded-md border border-border bg-surface px-2 py-1.5 text-sm text-text';

export type ProviderSettings = ReturnType<typeof useProviderSettings>;
export type ProviderInfo = NonNullable<ReturnType<typeof providerInfo>>;
export type Derived = ReturnType<typeof deriveProvider>;
export type ProviderPatch = Parameters<ReturnType<typeof useAiService.getState>['setProviderConfig']>[1];

export function ModeButton({ active, onClick, children }: { active: boolean; onClick(): void; children: string }) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={`rounded-md border px-3 py-1 text-xs ${active ? 'border-accent bg-accent-transparent font-semibold text-accent' : 'border-border text-text-muted'}`}
    >
      {children}
    </button>
  );
}
