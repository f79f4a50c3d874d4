// Small AI provider widgets other screens use to pick or show a provider, and the health card the
// AI section shares with them.
import type { ReactNode } from 'react';
import { useAiService } from './aiServiceStore';
import { AI_PROVIDERS, providerInfo, providerStatusLabel, usesChatGptSignIn, type AiProviderId, type ProviderSettings } from './providers';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { LtrData } from '../shared/DataText';
import { Pill, type PillTone } from '../shared/SettingsParts';
import { healthCardView, settingsOrDefault, type AuthStatus, type Health } from './aiSettingsModel';

const CARD_TONES = {
  success: 'border-risk-low-border bg-risk-low-bg',
  warning: 'border-risk-medium-border bg-risk-medium-bg',
  accent: 'border-accent bg-accent-transparent',
  neutral: 'border-border bg-surface-muted/40',
} as const;

export function AiProviderHealthCard({
  provider,
  settings,
  authStatus,
  health,
  compact = false,
  footer,
}: {
  provider: AiProviderId;
  settings: ProviderSettings;
  authStatus: AuthStatus | null;
  health: Health | null;
  compact?: boolean;
  footer?: ReactNode;
}) {
  const view = healthCardView(provider, settings, authStatus, health);
  const tone: PillTone = view.tone === 'neutral' ? 'neutral' : view.tone;
  return (
    <div className={`rounded-lg border p-3 text-xs ${CARD_TONES[view.tone]}`} data-testid="ai-health-card" data-badge={view.badge}>
      <div className="flex flex-wrap items-center gap-2">
        <Pill tone={tone}>{view.badge}</Pill>
        <span className="text-sm font-semibold text-text">{view.headline}</span>
      </div>
      {view.primaryMessage ? (
        <p className="mt-1 text-text" data-testid="ai-health-message">
          {view.primaryMessage}
        </p>
      ) : null}
      {!compact || view.notes.length > 0 ? (
        <ul className="mt-1 flex flex-col gap-0.5 text-text-muted">
          {view.notes.map((note) => (
            <li key={note}>{note}</li>
          ))}
        </ul>
      ) : null}
      {view.chips.length > 0 || view.endpoint ? (
        <div className="mt-2 flex flex-wrap items-center gap-1">
          {view.chips.map((chip) => (
            <Pill key={chip}>{chip}</Pill>
          ))}
          {view.endpoint ? (
            <code className="rounded bg-surface-muted px-1 font-mono" dir="ltr">
              {view.endpoint}
            </code>
          ) : null}
        </div>
      ) : null}
      {footer ? <div className="mt-2">{footer}</div> : null}
    </div>
  );
}

function accountSuffix(id: string, settings: ProviderSettings): string {
  return usesChatGptSignIn(id, settings) && settings.authAccountLabel?.trim() ? settings.authAccountLabel.trim() : '';
}

export function AiProviderSelect({
  providers,
  defaultProvider,
  selectedProvider,
  onChange,
  tooltip = 'Choose which AI provider to use for this action',
}: {
  providers: Partial<Record<AiProviderId, ProviderSettings>>;
  defaultProvider: AiProviderId;
  selectedProvider: AiProviderId | null;
  onChange(provider: AiProviderId | null): void;
  tooltip?: string;
}) {
  return (
    <select
      title={tooltip}
      className="rounded-md border border-border bg-surface px-2 py-1 text-xs text-text"
      value={selectedProvider ?? ''}
      onChange={(event) => onChange(event.target.value ? (event.target.value as AiProviderId) : null)}
    >
      <option value="">{`Default provider: ${providerInfo(defaultProvider)?.name ?? defaultProvider}`}</option>
      {AI_PROVIDERS.filter((info) => providers[info.id]).map((info) => {
        const settings = settingsOrDefault(info.id, providers[info.id]);
        const account = accountSuffix(info.id, settings);
        return (
          <option key={info.id} value={info.id}>
            {`${info.name} - ${providerStatusLabel(info.id, settings)}${account ? ` (${account})` : ''}`}
          </option>
        );
      })}
    </select>
  );
}

const PILL_TONE: Record<string, PillTone> = {
  Setup: 'warning',
  'Needs auth': 'warning',
  Session: 'accent',
  'Session token': 'accent',
  ADC: 'accent',
  ChatGPT: 'accent',
  Local: 'success',
};

export function AiProviderStatusPill({ provider, settings }: { provider: AiProviderId; settings: ProviderSettings }) {
  const info = providerInfo(provider);
  const label = providerStatusLabel(provider, settings);
  const account = accountSuffix(provider, settings);
  const name = info?.name ?? provider;
  const tooltip = account ? `${name} is currently ${label.toLowerCase()} as ${account}.` : `${name} is currently ${label.toLowerCase()}.`;
  return (
    <Pill tone={PILL_TONE[label] ?? 'neutral'} title={tooltip}>
      <span className="font-mono">{info?.badge ?? provider}</span>
      {label}
      {account ? <LtrData>{account}</LtrData> : null}
    </Pill>
  );
}

export function OpenAISettingsButton({ provider, label = 'Open AI settings' }: { provider: AiProviderId; label?: string }) {
  const open = () => {
    const { actions } = useLayoutStore.getState();
    actions.setAiSettingsSelectedProvider(provider);
    actions.setActiveSettingsTab('ai');
    actions.setActiveMode('settings');
  };
  return (
    <button type="button" onClick={open} className="rounded-md border border-border px-2 py-1 text-xs text-accent hover:bg-surface-hover">
      {label}
    </button>
  );
}

/** The store's settings of a provider, filled with defaults. */
export function useProviderSettings(id: AiProviderId): ProviderSettings {
  const settings = useAiService((state) => state.config.providers[id]);
  return settingsOrDefault(id, settings);
}
