// The AI section's commit message prompt and temperature.
import { useIntl } from 'react-intl';
import { FIELD, type ProviderPatch, type ProviderSettings } from './aiSettingsParts';

export function AiPromptFields({ settings, patch }: { settings: ProviderSettings; patch(values: ProviderPatch): void }) {
  const intl = useIntl();
  const temperature = Number.isFinite(settings.temperature) ? settings.temperature : 0.3;
  return (
    <>
      <label className="flex flex-col gap-1 text-xs font-semibold text-text-muted">
        {intl.formatMessage({ id: 'app.ai.promptTemplate.label', defaultMessage: 'Commit Message Prompt' })}
        <textarea
          className={`${FIELD} min-h-20`}
          value={settings.promptTemplate}
          placeholder={intl.formatMessage({ id: 'app.ai.promptTemplate.placeholder', defaultMessage: 'Enter custom prompt template...' })}
          onChange={(event) => patch({ promptTemplate: event.target.value })}
        />
        <span className="font-normal">
          {intl.formatMessage(
            { id: 'app.ai.promptTemplate.hint', defaultMessage: 'Use {code} as placeholder where the diff summary should be inserted.' },
            {
              code: (
                <code key="code" className="font-mono">
                  {'{{diff}}'}
                </code>
              ),
            },
          )}
        </span>
      </label>
      <label className="flex flex-col gap-1 text-xs font-semibold text-text-muted">
        <span>
          {intl.formatMessage({ id: 'app.ai.temperature.label', defaultMessage: 'Temperature' })}{' '}
          <span data-testid="ai-temperature">({temperature.toFixed(1)})</span>
        </span>
        <input type="range" min={0} max={1} step={0.1} value={temperature} onChange={(event) => patch({ temperature: Number(event.target.value) })} />
      </label>
    </>
  );
}
