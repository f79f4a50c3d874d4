// The AI section's endpoint field and, where a provider has a second way in, the authentication choice.
import { useIntl } from 'react-intl';
import type { AiProviderId, AuthMode } from '../../ai';
import { Pill } from '../../shared/SettingsParts';
import { FIELD, ModeButton, type Derived, type ProviderInfo, type ProviderPatch, type ProviderSettings } from './aiSettingsParts';

export function AiEndpointField({ info, settings, patch }: { info: ProviderInfo; settings: ProviderSettings; patch(values: ProviderPatch): void }) {
  const intl = useIntl();
  return (
    <label className="flex flex-col gap-1 text-xs font-semibold text-text-muted">
      {intl.formatMessage({ id: 'app.ai.endpoint.label', defaultMessage: 'Endpoint URL' })}
      <input
        className={FIELD}
        value={settings.endpoint}
        dir="ltr"
        placeholder={info.defaultEndpoint || 'https://'}
        onChange={(event) => patch({ endpoint: event.target.value })}
      />
      {info.defaultEndpoint ? (
        <span className="flex flex-wrap gap-1">
          <button
            type="button"
            className="rounded-full border border-border px-2 py-0.5 font-mono text-[11px] font-normal text-text"
            dir="ltr"
            onClick={() => patch({ endpoint: info.defaultEndpoint })}
          >
            {info.defaultEndpoint}
          </button>
        </span>
      ) : null}
    </label>
  );
}

interface AuthChoice {
  supported: string;
  mode: AuthMode;
  label: string;
  uses(derived: Derived): boolean;
  on: string;
  off: string;
}

/** The providers that offer a sign-in beside the key, and what each choice says. */
const AUTH_CHOICES: Partial<Record<AiProviderId, { offered(info: ProviderInfo): boolean; choice: AuthChoice }>> = {
  google: {
    offered: (info) => !!info.systemSignIn,
    choice: {
      supported: 'System OAuth supported',
      mode: 'adc',
      label: 'Google ADC / OAuth',
      uses: (derived) => derived.usesAdc,
      on: 'Uses your system Google ADC session. Run `gcloud auth application-default login` if the test fails.',
      off: 'Use an API key for Gemini if you do not want to rely on Google ADC.',
    },
  },
  openai: {
    offered: (info) => !!info.subscriptionSignIn,
    choice: {
      supported: 'ChatGPT sign-in supported',
      mode: 'chatgpt_codex',
      label: 'Sign in with ChatGPT',
      uses: (derived) => derived.usesChatGpt,
      on: 'Use the browser-based Codex sign-in flow tied to your ChatGPT subscription. If the workspace stays degraded, switch back to API key mode.',
      off: 'Use a direct OpenAI API key if you prefer explicit API billing and secret management.',
    },
  },
};

export function AiAuthChoice({
  selected,
  info,
  derived,
  setMode,
}: {
  selected: AiProviderId;
  info: ProviderInfo;
  derived: Derived;
  setMode(mode: AuthMode): void;
}) {
  const entry = AUTH_CHOICES[selected];
  if (!entry || !entry.offered(info)) return null;
  const { choice } = entry;
  const using = choice.uses(derived);
  return (
    <div className="flex flex-col gap-1 text-xs">
      <span className="flex items-center gap-2 font-semibold text-text-muted">
        Authentication <Pill tone="info">{choice.supported}</Pill>
      </span>
      <span className="flex gap-2">
        <ModeButton active={!using} onClick={() => setMode('api_key')}>
          API Key
        </ModeButton>
        <ModeButton active={using} onClick={() => setMode(choice.mode)}>
          {choice.label}
        </ModeButton>
      </span>
      <span className="text-text-muted">{using ? choice.on : choice.off}</span>
    </div>
  );
}
