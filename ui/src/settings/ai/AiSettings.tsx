// The AI section: the default provider and, per provider, model, endpoint, authentication, key,
// prompt and temperature; connection test, model discovery and the ChatGPT browser sign-in.
// Edits reach the store at once and the backend only on save, make-default or sign-in.
import { Bot, KeyRound, Search } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { useIntl } from 'react-intl';
import { useAiService, type ModelDiscovery } from '../../ai';
import { AI_PROVIDERS, aiErrorMessage, isProviderUsable, providerInfo, providerStatusLabel, type AuthMode } from '../../ai';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { LtrData } from '../../shared/DataText';
import { Pill, SettingsCard } from '../../shared/SettingsParts';
import { AiProviderHealthCard, useProviderSettings } from '../../ai';
import {
  catalogueView,
  chatGptStatusLine,
  deriveProvider,
  endpointOptional,
  failedHealth,
  keyNotes,
  selectedProvider as resolveSelected,
  settingsOrDefault,
  type Health,
} from '../../ai';
import { toAuthStatus, useChatGptSignIn } from './signIn';

const BUTTON = 'inline-flex items-center gap-1.5 rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-hover disabled:opacity-50';
const FIELD = 'w-full rounded-md border border-border bg-surface px-2 py-1.5 text-sm text-text';

function ModeButton({ active, onClick, children }: { active: boolean; onClick(): void; children: string }) {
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

export default function AiSettings() {
  const intl = useIntl();
  const toasts = useToastStore.getState();
  const layout = useLayoutStore();
  const config = useAiService((state) => state.config);
  const isProcessing = useAiService((state) => state.isProcessing);
  const ai = useAiService.getState;
  const selected = resolveSelected(layout.aiSettingsSelectedProvider, layout.commitComposerSelectedProvider, config.defaultProvider);
  const info = providerInfo(selected)!;
  const settings = useProviderSettings(selected);
  const signIn = useChatGptSignIn();
  const [health, setHealth] = useState<Health | null>(null);
  const [testing, setTesting] = useState(false);
  const [catalogue, setCatalogue] = useState<ModelDiscovery | null>(null);
  const [discovering, setDiscovering] = useState(false);
  const authStatus = settings.authMode === 'chatgpt_codex' && selected === 'openai' ? signIn.status : null;
  const derived = deriveProvider(selected, settings, authStatus);

  // The section keeps the provider it shows (the composer's pick or the default) as its own choice.
  useEffect(() => {
    if (!layout.aiSettingsSelectedProvider && config.defaultProvider) layout.actions.setAiSettingsSelectedProvider(selected);
  }, [config.defaultProvider, layout.aiSettingsSelectedProvider, layout.actions, selected]);

  useEffect(() => setHealth(null), [selected, settings.model, settings.endpoint, settings.apiKey, settings.authMode]);
  useEffect(() => setCatalogue(null), [selected, settings.endpoint, settings.apiKey, settings.authMode]);

  useEffect(() => {
    if (!derived.usesChatGpt || useChatGptSignIn.getState().busy) return undefined;
    let live = true;
    ai()
      .getProviderAuthStatus('openai')
      .then(
        (reply) =>
          live && !useChatGptSignIn.getState().busy && useChatGptSignIn.getState().setStatus(toAuthStatus(reply as unknown as Record<string, unknown>)),
        () => live && !useChatGptSignIn.getState().busy && useChatGptSignIn.getState().setStatus(null),
      );
    return () => {
      live = false;
    };
  }, [derived.usesChatGpt, ai]);

  const patch = (values: Parameters<ReturnType<typeof ai>['setProviderConfig']>[1]) => ai().setProviderConfig(selected, values);
  const setMode = (mode: AuthMode) => patch({ authMode: mode });

  const save = async (event?: FormEvent) => {
    event?.preventDefault();
    if (await ai().saveConfig(selected)) toasts.success(intl.formatMessage({ id: 'app.ai.save.success', defaultMessage: 'AI settings saved successfully!' }));
    else
      toasts.error(
        intl.formatMessage({ id: 'app.ai.save.error', defaultMessage: 'Failed to save AI settings: {error}' }, { error: ai().lastError || 'unknown error' }),
      );
  };

  const makeDefault = async () => {
    const previous = ai().config.defaultProvider;
    ai().setDefaultProvider(selected);
    if (!(await ai().saveConfig(selected))) {
      ai().setDefaultProvider(previous);
      toasts.error(ai().lastError || 'Failed to save the default AI provider. Check the selected provider settings and try again.');
    }
  };

  const test = async () => {
    if (derived.testBlockedReason) {
      setHealth(failedHealth(selected, settings, derived.testBlockedReason));
      toasts.error(derived.testBlockedReason);
      return;
    }
    setTesting(true);
    try {
      const reply = (await ai().testProviderConnection(selected)) as Partial<Health>;
      const result: Health = { ...failedHealth(selected, settings, ''), ...reply, ok: reply.ok === true, message: reply.message ?? '' };
      setHealth(result);
      if (result.ok) toasts.success(`${info.name} connection OK.`);
      else toasts.error(result.message || `${info.name} connection failed.`);
    } catch (failure) {
      setHealth(failedHealth(selected, settings, aiErrorMessage(failure)));
      toasts.error(aiErrorMessage(failure));
    } finally {
      setTesting(false);
    }
  };

  const discover = async () => {
    setDiscovering(true);
    try {
      const result = await ai().discoverProviderModels(selected);
      setCatalogue(result);
      if (result.from_network) toasts.success(`${info.name}: ${result.models.length}${result.models.length === 1 ? ' model' : ' models'} discovered.`);
    } catch (failure) {
      toasts.error(aiErrorMessage(failure));
    } finally {
      setDiscovering(false);
    }
  };

  const temperature = Number.isFinite(settings.temperature) ? settings.temperature : 0.3;
  const view = catalogue ? catalogueView(selected, catalogue) : null;
  const showEndpoint = info.endpointRequired || endpointOptional(selected);
  const keyLabel = derived.usesAdc ? 'Google ADC / OAuth' : derived.usesChatGpt ? 'ChatGPT / Codex Sign-In' : 'API Key';

  return (
    <form className="flex flex-col gap-4" data-section="ai" onSubmit={(event) => void save(event)}>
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
      <SettingsCard icon={<Bot size={16} />} title={intl.formatMessage({ id: 'app.ai.provider.label', defaultMessage: 'AI Provider' })}>
        <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
          {AI_PROVIDERS.map((provider) => {
            const providerSettings = settingsOrDefault(provider.id, config.providers[provider.id]);
            const usable = isProviderUsable(provider.id, providerSettings);
            const account = provider.id === 'openai' && providerSettings.authMode === 'chatgpt_codex' ? providerSettings.authAccountLabel.trim() : '';
            const detail =
              account || (usable ? providerSettings.model.trim() || provider.defaultModel : provider.liveModels ? 'discover after setup' : 'enter model');
            return (
              <button
                key={provider.id}
                type="button"
                data-provider={provider.id}
                aria-pressed={provider.id === selected}
                onClick={() => layout.actions.setAiSettingsSelectedProvider(provider.id)}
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
                    <LtrData>{detail}</LtrData>
                  </span>
                </span>
              </button>
            );
          })}
        </div>
      </SettingsCard>
      <SettingsCard title={`Configuring: ${info.name}`} description={info.description} testId="ai-config-panel">
        {config.defaultProvider !== selected ? (
          <button type="button" className="self-start text-xs text-accent hover:underline" onClick={() => void makeDefault()}>
            Make this the default provider
          </button>
        ) : null}
        <label className="flex flex-col gap-1 text-xs font-semibold text-text-muted">
          {intl.formatMessage({ id: 'app.ai.model.label', defaultMessage: 'Model' })}
          <input
            className={FIELD}
            value={settings.model}
            placeholder={info.defaultModel}
            dir="ltr"
            onChange={(event) => patch({ model: event.target.value })}
          />
        </label>
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" className={BUTTON} disabled={isProcessing || discovering} onClick={() => void discover()}>
            <Search size={14} />
            {discovering
              ? intl.formatMessage({ id: 'app.ai.modelCatalog.loading', defaultMessage: 'Loading models...' })
              : intl.formatMessage({ id: 'app.ai.modelCatalog.discoverLive', defaultMessage: 'Discover Live Catalog' })}
          </button>
        </div>
        {catalogue && catalogue.models.length > 0 ? (
          <div className="flex flex-wrap gap-1" data-testid="ai-model-chips">
            {catalogue.models.map((model) => (
              <button
                key={model}
                type="button"
                onClick={() => patch({ model })}
                dir="ltr"
                className={`rounded-full border px-2 py-0.5 font-mono text-[11px] ${model === settings.model ? 'border-accent bg-accent-transparent text-accent' : 'border-border text-text'}`}
              >
                {model}
              </button>
            ))}
          </div>
        ) : (
          <p className="text-xs text-text-muted">
            {info.liveModels
              ? intl.formatMessage({
                  id: 'app.ai.modelCatalog.chipsAfterDiscovery',
                  defaultMessage: 'Model chips appear after live discovery succeeds. You can still type any model identifier manually.',
                })
              : selected === 'azure'
                ? intl.formatMessage({
                    id: 'app.ai.modelCatalog.azureDeploymentName',
                    defaultMessage: 'Azure uses your deployment name here, not a global model id. Type the deployment configured in Azure.',
                  })
                : intl.formatMessage({
                    id: 'app.ai.modelCatalog.manualEntry',
                    defaultMessage: 'Type a model id manually or use the provider documentation if live discovery is unavailable.',
                  })}
          </p>
        )}
        {catalogue && view ? (
          <div className="flex flex-col gap-1 rounded-md border border-border p-2 text-xs text-text-muted" data-testid="ai-catalogue">
            <span className="flex flex-wrap items-center gap-2">
              <Pill tone={view.badge === 'live' ? 'success' : 'warning'}>
                {view.badge === 'live'
                  ? intl.formatMessage({ id: 'app.ai.modelCatalog.live', defaultMessage: 'Live catalog' })
                  : intl.formatMessage({ id: 'app.ai.modelCatalog.fallback', defaultMessage: 'Fallback list' })}
              </Pill>
              {catalogue.resolved_endpoint ? (
                <code className="font-mono" dir="ltr">
                  {catalogue.resolved_endpoint}
                </code>
              ) : null}
            </span>
            <span>{intl.formatMessage({ id: 'app.ai.modelCatalog.source', defaultMessage: 'Source: {source}' }, { source: view.source })}</span>
            {view.curated ? (
              <span>{intl.formatMessage({ id: 'app.ai.modelCatalog.curatedAt', defaultMessage: 'Curated {date}' }, { date: view.curated })}</span>
            ) : null}
            {catalogue.message ? <span>{catalogue.message}</span> : null}
            {view.badge === 'fallback' ? (
              <span>
                {intl.formatMessage(
                  {
                    id: 'app.ai.modelCatalog.fallbackExplanation',
                    defaultMessage:
                      'This fallback is intentionally short. It is not a live catalog; prefer Discover Live Catalog once credentials are configured.{reference}',
                  },
                  {
                    reference: view.reference
                      ? ` ${intl.formatMessage({ id: 'app.ai.modelCatalog.reference', defaultMessage: 'Reference: {url}' }, { url: view.reference })}`
                      : '',
                  },
                )}
              </span>
            ) : null}
          </div>
        ) : null}
        {showEndpoint ? (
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
        ) : null}
        {selected === 'google' && info.systemSignIn ? (
          <div className="flex flex-col gap-1 text-xs">
            <span className="flex items-center gap-2 font-semibold text-text-muted">
              Authentication <Pill tone="info">System OAuth supported</Pill>
            </span>
            <span className="flex gap-2">
              <ModeButton active={!derived.usesAdc} onClick={() => setMode('api_key')}>
                API Key
              </ModeButton>
              <ModeButton active={derived.usesAdc} onClick={() => setMode('adc')}>
                Google ADC / OAuth
              </ModeButton>
            </span>
            <span className="text-text-muted">
              {derived.usesAdc
                ? 'Uses your system Google ADC session. Run `gcloud auth application-default login` if the test fails.'
                : 'Use an API key for Gemini if you do not want to rely on Google ADC.'}
            </span>
          </div>
        ) : null}
        {selected === 'openai' && info.subscriptionSignIn ? (
          <div className="flex flex-col gap-1 text-xs">
            <span className="flex items-center gap-2 font-semibold text-text-muted">
              Authentication <Pill tone="info">ChatGPT sign-in supported</Pill>
            </span>
            <span className="flex gap-2">
              <ModeButton active={!derived.usesChatGpt} onClick={() => setMode('api_key')}>
                API Key
              </ModeButton>
              <ModeButton active={derived.usesChatGpt} onClick={() => setMode('chatgpt_codex')}>
                Sign in with ChatGPT
              </ModeButton>
            </span>
            <span className="text-text-muted">
              {derived.usesChatGpt
                ? 'Use the browser-based Codex sign-in flow tied to your ChatGPT subscription. If the workspace stays degraded, switch back to API key mode.'
                : 'Use a direct OpenAI API key if you prefer explicit API billing and secret management.'}
            </span>
          </div>
        ) : null}
        <div className="flex flex-col gap-2 rounded-md border border-border p-3" data-testid="ai-key-block">
          <span className="flex items-center gap-2 text-xs font-semibold text-text-muted">
            <KeyRound size={14} />
            {keyLabel}
            {!derived.usesAdc && !derived.usesChatGpt && derived.keyStored && !derived.keyChanged ? <Pill tone="success">Stored in keychain</Pill> : null}
            {!derived.usesAdc && !derived.usesChatGpt && derived.keyChanged ? <Pill tone="warning">Will replace on save</Pill> : null}
          </span>
          {derived.usesAdc ? <p className="text-xs text-text">Gemini requests will use the Google access token from your local ADC session.</p> : null}
          {derived.usesChatGpt ? (
            <div className="flex flex-col gap-2 text-xs">
              <p className="text-text" data-testid="ai-chatgpt-status">
                {chatGptStatusLine(derived, authStatus)}
              </p>
              <span className="flex flex-wrap gap-2">
                <button type="button" className={BUTTON} disabled={signIn.busy} onClick={() => void signIn.start()}>
                  {signIn.busy && derived.pending ? 'Waiting for browser sign-in...' : 'Sign in with ChatGPT'}
                </button>
                <button
                  type="button"
                  className={BUTTON}
                  disabled={signIn.busy || !(derived.signedIn || derived.degraded)}
                  onClick={() => void signIn.signOut()}
                >
                  Sign out of ChatGPT
                </button>
              </span>
              {authStatus?.message ? <p className="text-text-muted">{authStatus.message}</p> : null}
            </div>
          ) : null}
          {!derived.usesAdc && !derived.usesChatGpt ? (
            <input
              type="password"
              className={FIELD}
              autoComplete="off"
              dir="ltr"
              aria-label={keyLabel}
              value={settings.apiKey}
              placeholder={derived.keyStored ? 'Leave blank to keep the saved key' : `Enter your ${info.name} API key`}
              onChange={(event) => patch({ apiKey: event.target.value })}
            />
          ) : null}
          <ul className="flex list-disc flex-col gap-0.5 ps-5 text-xs text-text-muted" data-testid="ai-key-notes">
            {keyNotes(selected, derived).map((note) => (
              <li key={note}>{note}</li>
            ))}
          </ul>
        </div>
        <AiProviderHealthCard
          provider={selected}
          settings={settings}
          authStatus={authStatus}
          health={health}
          footer={
            derived.usesChatGpt && !derived.signedIn ? (
              <button type="button" className={BUTTON} onClick={() => setMode('api_key')}>
                Use API key instead
              </button>
            ) : undefined
          }
        />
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
            disabled={isProcessing || testing || signIn.busy || derived.testBlockedReason !== ''}
            onClick={() => void test()}
          >
            {testing ? 'Testing connection...' : 'Test Connection'}
          </button>
          <button type="submit" className={`${BUTTON} border-accent bg-accent text-accent-contrast`} disabled={isProcessing}>
            {intl.formatMessage({ id: 'app.ai.save', defaultMessage: 'Save AI Settings' })}
          </button>
        </div>
      </SettingsCard>
    </form>
  );
}
