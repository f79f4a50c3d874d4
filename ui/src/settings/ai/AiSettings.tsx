// The AI section: the default provider and, per provider, model, endpoint, authentication, key,
// prompt and temperature; connection test, model discovery and the ChatGPT browser sign-in.
// Edits reach the store at once and the backend only on save, make-default or sign-in.
import { useIntl } from 'react-intl';
import {
  AiProviderHealthCard,
  deriveProvider,
  endpointOptional,
  providerInfo,
  selectedProvider as resolveSelected,
  useAiService,
  useProviderSettings,
  type AuthMode,
} from '../../ai';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { SettingsCard } from '../../shared/SettingsParts';
import { BUTTON, type ProviderPatch } from './aiSettingsParts';
import { AiProviderGrid } from './AiProviderGrid';
import { AiModelField } from './AiModelField';
import { AiAuthChoice, AiEndpointField } from './AiAuthFields';
import { AiKeyBlock } from './AiKeyBlock';
import { AiPromptFields } from './AiPromptFields';
import { useAiSettingsActions } from './useAiSettingsActions';
import { useChatGptSignIn } from './signIn';

export default function AiSettings() {
  const intl = useIntl();
  const aiSettingsSelectedProvider = useLayoutStore((state) => state.aiSettingsSelectedProvider);
  const commitComposerSelectedProvider = useLayoutStore((state) => state.commitComposerSelectedProvider);
  const defaultProvider = useAiService((state) => state.config.defaultProvider);
  const isProcessing = useAiService((state) => state.isProcessing);
  const selected = resolveSelected(aiSettingsSelectedProvider, commitComposerSelectedProvider, defaultProvider);
  const info = providerInfo(selected)!;
  const settings = useProviderSettings(selected);
  const signIn = useChatGptSignIn();
  const authStatus = settings.authMode === 'chatgpt_codex' && selected === 'openai' ? signIn.status : null;
  const derived = deriveProvider(selected, settings, authStatus);
  const actions = useAiSettingsActions(selected, info, settings, derived);

  const patch = (values: ProviderPatch) => useAiService.getState().setProviderConfig(selected, values);
  const setMode = (mode: AuthMode) => patch({ authMode: mode });

  return (
    <form className="flex flex-col gap-4" data-section="ai" onSubmit={(event) => void actions.save(event)}>
      <header className="flex items-start gap-3">
        <span className="rounded-md bg-accent px-2 py-1 text-xs font-bold text-accent-contrast">AI</span>
        <div>
          <h2 className="text-lg font-semibold text-text">
            {intl.formatMessage({ id: 'app.ai.settings.title', defaultMessage: 'Ostrel Vantry Configuration' })}
          </h2>
          <p className="text-sm text-text-muted">
            {intl.formatMessage({ id: 'app.ai.settings.subtitle', defaultMessage: 'Connect your preferred AI provider. Keys are securely stored locally.' })}
          </p>
        </div>
      </header>
      <AiProviderGrid selected={selected} />
      <SettingsCard title={`Configuring: ${info.name}`} description={info.description} testId="ai-config-panel">
        {defaultProvider !== selected ? (
          <button type="button" className="self-start text-xs text-accent hover:underline" onClick={() => void actions.makeDefault()}>
            Make this the default provider
          </button>
        ) : null}
        <AiModelField
          selected={selected}
          info={info}
          settings={settings}
          patch={patch}
          catalogue={actions.catalogue}
          discovering={actions.discovering}
          busy={isProcessing}
          onDiscover={() => void actions.discover()}
        />
        {info.endpointRequired || endpointOptional(selected) ? <AiEndpointField info={info} settings={settings} patch={patch} /> : null}
        <AiAuthChoice selected={selected} info={info} derived={derived} setMode={setMode} />
        <AiKeyBlock selected={selected} info={info} settings={settings} derived={derived} authStatus={authStatus} signIn={signIn} patch={patch} />
        <AiProviderHealthCard
          provider={selected}
          settings={settings}
          authStatus={authStatus}
          health={actions.health}
          footer={
            derived.usesChatGpt && !derived.signedIn ? (
              <button type="button" className={BUTTON} onClick={() => setMode('api_key')}>
                Use API key instead
              </button>
            ) : undefined
          }
        />
        <AiPromptFields settings={settings} patch={patch} />
        {derived.testBlockedReason ? (
          <p className="rounded-md border border-risk-medium-border bg-risk-medium-bg p-2 text-xs text-warning" data-testid="ai-test-blocked">
            {derived.testBlockedReason}
          </p>
        ) : null}
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            className={BUTTON}
            title={derived.testBlockedReason || undefined}
            disabled={isProcessing || actions.testing || signIn.busy || derived.testBlockedReason !== ''}
            onClick={() => void actions.test()}
          >
            {actions.testing ? 'Testing connection...' : 'Test Connection'}
          </button>
          <button type="submit" className={`${BUTTON} border-accent bg-accent text-accent-contrast`} disabled={isProcessing}>
            {intl.formatMessage({ id: 'app.ai.save', defaultMessage: 'Save AI Settings' })}
          </button>
        </div>
      </SettingsCard>
    </form>
  );
}
