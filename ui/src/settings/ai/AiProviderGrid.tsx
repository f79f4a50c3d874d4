// The AI section's provider cards: each with its badge, default mark, status and detail line.
import { Bot } from 'lucide-react';
import { useIntl } from 'react-intl';
import { AI_PROVIDERS, isProviderUsable, providerStatusLabel, settingsOrDefault, useAiService, type AiProviderId } from '../../ai';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { LtrData } from '../../shared/DataText';
import { Pill, SettingsCard } from '../../shared/SettingsParts';
import { providerCardDetail } from './aiSettingsView';

export function AiProviderGrid({ selected }: { selected: AiProviderId }) {
  const intl = useIntl();
  const config = useAiService((state) => state.config);
  const select = useLayoutStore((state) => state.actions.setAiSettingsSelectedProvider);
  return (
    <SettingsCard icon={<Bot size={16} />} title={intl.formatMessage({ id: 'app.ai.provider.label', defaultMessage: 'AI Provider' })}>
      <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
        {AI_PROVIDERS.map((provider) => {
          const providerSettings = settingsOrDefault(provider.id, config.providers[provider.id]);
          const usable = isProviderUsable(provider.id, providerSettings);
          return (
            <button
              key={provider.id}
              type="button"
              data-provider={provider.id}
              aria-pressed={provider.id === selected}
              onClick={() => select(provider.id)}
              className={`flex flex-col gap-1 rounded-lg border p-3 text-start ${provider.id === selected ? 'border-accent ring-1 ring-accent' : 'border-border hover:bg-surface-hover'}`}
            >
              <span className="flex flex-wrap items-center gap-2">
                <span className="rounded bg-surface-muted px-1.5 font-mono text-[10px] font-bold text-text">{provider.badge}</span>
                <span className="text-sm font-semibold text-text">{provider.name}</span>
                {config.defaultProvider === provider.id ? <Pill tone="accent">DEFAULT</Pill> : null}
              </span>
              <span className="text-xs text-text-muted">{provider.description}</span>
              <span className="flex items-center gap-2">
                <Pill tone={usable ? 'success' : 'warning'}>{providerStatusLabel(provider.id, providerSettings)}</Pill>
                <span className="text-[11px] text-text-muted">
                  <LtrData>{providerCardDetail(provider, providerSettings, usable)}</LtrData>
                </span>
              </span>
            </button>
          );
        })}
      </div>
    </SettingsCard>
  );
}
