// What the AI section derives from the store: which provider is shown, its sign-in state, why a
// connection test is blocked, and what the provider health card says. Pure functions only.
import {
  AI_PROVIDERS,
  defaultProviderSettings,
  effectiveAuthState,
  effectiveTokenPersistence,
  providerInfo,
  providerSetupMessage,
  providerStatusLabel,
  providerUsageBlocker,
  usesChatGptSignIn,
  usesGoogleAdc,
  type AiProviderId,
  type AuthState,
  type ProviderSettings,
  type TokenPersistence,
} from './providers';

export interface AuthStatus {
  provider: string;
  auth_mode: string;
  pending: boolean;
  authenticated: boolean;
  has_api_key: boolean;
  message: string;
  account_label: string;
  auth_state: AuthState;
  token_persistence: TokenPersistence;
}

export interface Health {
  ok: boolean;
  message: string;
  resolved_provider: string;
  resolved_model: string;
  resolved_endpoint: string;
  latency_ms: number;
}

const isProviderId = (value: unknown): value is AiProviderId => typeof value === 'string' && providerInfo(value) !== undefined;

/** The provider on screen: this screen's choice, else the composer's, else the default, else OpenAI. */
export function selectedProvider(aiSettingsSelected: string | null, composerSelected: string | null, defaultProvider: string | null | undefined): AiProviderId {
  for (const candidate of [aiSettingsSelected, composerSelected, defaultProvider]) if (isProviderId(candidate)) return candidate;
  return 'openai';
}

export function settingsOrDefault(id: AiProviderId, settings: ProviderSettings | undefined): ProviderSettings {
  return { ...defaultProviderSettings(id), ...settings };
}

export interface Derived {
  usesAdc: boolean;
  usesChatGpt: boolean;
  keyStored: boolean;
  keyChanged: boolean;
  authState: AuthState;
  tokenPersistence: TokenPersistence;
  accountLabel: string;
  signedIn: boolean;
  degraded: boolean;
  pending: boolean;
  testBlockedReason: string;
}

export function deriveProvider(id: AiProviderId, settings: ProviderSettings, status: AuthStatus | null): Derived {
  const usesAdc = usesGoogleAdc(id, settings);
  const usesChatGpt = usesChatGptSignIn(id, settings);
  const authState: AuthState = status ? status.auth_state : usesChatGpt ? (effectiveAuthState(settings) ?? 'unconfigured') : 'unconfigured';
  const tokenPersistence: TokenPersistence = status ? status.token_persistence : usesChatGpt ? (effectiveTokenPersistence(settings) ?? 'none') : 'none';
  const accountLabel = status?.account_label?.trim() || settings.authAccountLabel?.trim() || '';
  const signedIn = authState === 'ready' || authState === 'ready_session_only';
  const degraded = authState === 'degraded';
  let testBlockedReason = '';
  if (!usesChatGpt) testBlockedReason = providerUsageBlocker(id, settings) ?? '';
  else if (signedIn) testBlockedReason = '';
  else if (degraded)
    testBlockedReason =
      'OpenAI has not exposed a reusable token for this ChatGPT workspace yet. Switch to API Key mode or use a workspace with OpenAI Platform access before testing the connection.';
  else
    testBlockedReason =
      status?.message || 'Finish the ChatGPT sign-in in AI settings, or switch this provider back to API key mode, before testing the connection.';
  return {
    usesAdc,
    usesChatGpt,
    keyStored: settings.hasApiKey,
    keyChanged: settings.apiKeyDirty && settings.apiKey.trim() !== '',
    authState,
    tokenPersistence,
    accountLabel,
    signedIn,
    degraded,
    pending: authState === 'pending',
    testBlockedReason,
  };
}

/** The health shown for a blocked or thrown test: never a success. */
export function failedHealth(id: AiProviderId, settings: ProviderSettings, message: string): Health {
  return {
    ok: false,
    message,
    resolved_provider: id,
    resolved_model: settings.model.trim() || providerInfo(id)!.defaultModel,
    resolved_endpoint: settings.endpoint ?? '',
    latency_ms: 0,
  };
}

export type CardTone = 'success' | 'warning' | 'accent' | 'neutral';

export interface HealthCardView {
  badge: string;
  headline: string;
  tone: CardTone;
  notes: string[];
  chips: string[];
  endpoint: string;
  primaryMessage: string | undefined;
}

const SECURE_STORAGE = /secure storage|keyring|credential storage/i;

export function healthCardView(id: AiProviderId, settings: ProviderSettings, status: AuthStatus | null, health: Health | null): HealthCardView {
  const info = providerInfo(id)!;
  const name = info.name;
  const label = providerStatusLabel(id, settings);
  const setup = providerSetupMessage(id, settings);
  const adc = usesGoogleAdc(id, settings);
  const chatGpt = usesChatGptSignIn(id, settings);
  const authState = status?.auth_state ?? effectiveAuthState(settings) ?? 'unconfigured';
  const persistence = status?.token_persistence ?? effectiveTokenPersistence(settings) ?? 'none';
  const account = status?.account_label?.trim() || settings.authAccountLabel?.trim() || '';
  const degraded = chatGpt && authState === 'degraded';
  const sessionOnly = chatGpt && authState === 'ready_session_only';
  const pending = authState === 'pending';
  const needsAuth = label === 'Needs auth';
  const primary = health?.message || status?.message || setup || undefined;

  let badge: string;
  let headline: string;
  let tone: CardTone = 'neutral';
  if (health?.ok) [badge, headline, tone] = ['Connected', `${name} responded successfully`, 'success'];
  else if (health && !health.ok) {
    if (degraded) [badge, headline, tone] = ['Session only', `${name} has a browser session but no reusable token`, 'accent'];
    else [badge, headline, tone] = ['Needs attention', `${name} needs attention`, 'warning'];
  } else if (pending) [badge, headline] = ['Authorizing', `Waiting for ${name} browser sign-in`];
  else if (needsAuth) [badge, headline, tone] = ['Needs auth', `${name} needs ChatGPT sign-in`, 'warning'];
  else if (sessionOnly) [badge, headline] = ['Session token', `${name} is ready for this app session only`];
  else if (degraded) [badge, headline, tone] = ['Session only', `${name} has a browser session but no reusable token`, 'accent'];
  else if (label === 'Setup') [badge, headline, tone] = ['Setup needed', `${name} still needs configuration`, 'warning'];
  else if (adc) [badge, headline] = ['ADC ready', `${name} is using system OAuth`];
  else if (chatGpt && label === 'ChatGPT') [badge, headline] = ['ChatGPT ready', `${name} can reuse the ChatGPT sign-in`];
  else if (id === 'local') [badge, headline, tone] = ['Local ready', `${name} is ready on the local endpoint`, 'success'];
  else [badge, headline] = ['Configured', `${name} is configured`];

  const notes: string[] = [];
  if (adc) notes.push('Requests will use the local Google ADC session instead of a stored API key.');
  if (needsAuth)
    notes.push('Open AI settings, choose Sign in with ChatGPT, or switch this provider back to API Key mode if you want explicit key-based access.');
  const usable = authState === 'ready' || authState === 'ready_session_only';
  if (chatGpt && !usable && !pending && !needsAuth) notes.push('Complete the ChatGPT browser sign-in in AI settings before testing or generating with OpenAI.');
  if (sessionOnly) {
    notes.push('A reusable OpenAI token is available for the current app session, but it could not be stored in the OS vault.');
    notes.push('You can test and generate now, but you will need to sign in again after closing the app unless secure storage is restored.');
  }
  if (degraded) {
    notes.push('OpenAI accepted the ChatGPT sign-in, but this workspace still does not expose a reusable API token.');
    notes.push('If you need requests to work immediately, switch this provider to API Key mode.');
  }
  if (setup && setup !== primary) notes.push(setup);
  if (!primary && notes.length === 0) {
    if (health?.ok) notes.push('The current provider settings were verified successfully.');
    else if (settings.hasApiKey) notes.push('Ostrel already has a saved credential for this provider.');
    else if (label === 'ChatGPT') notes.push('The subscription-backed sign-in completed and the reusable token is ready.');
    else notes.push('Save the provider settings and run a connection test to verify the full flow.');
  }
  if (persistence === 'session_only' || SECURE_STORAGE.test(primary ?? '') || SECURE_STORAGE.test(status?.message ?? '')) {
    notes.push(
      'Native secure storage is unavailable, so any recovered session or secret may only persist until the app closes. Re-enable the OS vault to make it persistent.',
    );
  }

  const chips: string[] = [];
  if (account) chips.push(`Account: ${account}`);
  if (health?.resolved_model) chips.push(`Model: ${health.resolved_model}`);
  if (health && Number.isFinite(health.latency_ms) && health.latency_ms > 0) chips.push(`Latency: ${health.latency_ms} ms`);
  return { badge, headline, tone, notes, chips, endpoint: health?.resolved_endpoint ?? '', primaryMessage: primary };
}

/** The ChatGPT status line of the key block. */
export function chatGptStatusLine(derived: Derived, status: AuthStatus | null): string {
  if (derived.signedIn) {
    const who = derived.accountLabel ? ` for ${derived.accountLabel}` : '';
    return derived.tokenPersistence === 'session_only'
      ? `ChatGPT sign-in ready${who}. The OpenAI token is available for this app session only, so re-enable the OS vault if you want it to persist.`
      : `ChatGPT sign-in ready${who}.`;
  }
  if (derived.degraded) return status?.message || 'ChatGPT sign-in completed, but this workspace still does not expose a reusable token.';
  if (derived.pending) return status?.message || 'Waiting for the ChatGPT browser sign-in to finish.';
  return 'Use your ChatGPT subscription in the browser to authorize Codex-style OpenAI access.';
}

/** The notes under the key block, in their order. */
export function keyNotes(id: AiProviderId, derived: Derived): string[] {
  const info = providerInfo(id)!;
  const notes: string[] = [];
  if (derived.usesAdc) notes.push('API key not required while Google ADC is active. Ostrel will use your local Google application-default credentials.');
  else if (derived.usesChatGpt) {
    notes.push('Uses your ChatGPT subscription through the Codex browser sign-in flow.');
    notes.push(
      derived.authState === 'ready'
        ? 'The reusable OpenAI token is ready and stored for reuse.'
        : derived.authState === 'ready_session_only'
          ? 'The OpenAI token is ready for this app session only because secure storage is unavailable. Re-enable the OS vault to persist it.'
          : derived.authState === 'degraded'
            ? 'ChatGPT sign-in completed, but OpenAI has not exposed a reusable token for this workspace yet. Switch to API Key mode or use a workspace with OpenAI Platform access.'
            : 'Use ChatGPT sign-in when you want subscription-backed access. If this workspace cannot expose a reusable token, switch to API Key mode instead.',
    );
  } else if (info.keyRequired) {
    notes.push(
      derived.keyStored && !derived.keyChanged
        ? 'API key stored in keychain. Leave the field blank to keep it, or paste a replacement key to rotate it.'
        : 'An API key is required for this provider. Paste one here to continue.',
    );
  } else notes.push('API key optional. Useful only if your local gateway requires one.');
  if (info.endpointRequired) notes.push('A custom endpoint is required for this provider.');
  else if (endpointOptional(id)) notes.push('You can point this provider to a local OpenAI-compatible endpoint if you want to test against a local server.');
  if (id === 'local') {
    notes.push('Default Ollama-compatible endpoint: http://127.0.0.1:11434/v1');
    notes.push('Use Discover Models to load installed local tags from Ollama.');
  }
  if (id === 'openai') {
    if (derived.usesChatGpt) {
      notes.push(
        derived.tokenPersistence === 'persisted'
          ? 'The acquired OpenAI token is stored locally in the credential vault and reused like a normal OpenAI secret.'
          : derived.tokenPersistence === 'session_only'
            ? 'The acquired OpenAI token is only available in memory for the current app session because the native vault is unavailable. Re-enable secure storage to persist it.'
            : 'Ostrel stores the ChatGPT session locally and will reuse an OpenAI token once OpenAI exposes one for this session.',
      );
    } else notes.push('This provider covers direct OpenAI API keys, including GPT and Codex-capable API models.');
  }
  return notes;
}

/** Providers whose endpoint may be changed without being required (the local one). */
export function endpointOptional(id: AiProviderId): boolean {
  const info = providerInfo(id)!;
  return !info.endpointRequired && info.defaultEndpoint !== '';
}

export interface CatalogueView {
  badge: 'live' | 'fallback';
  source: string;
  curated: string | undefined;
  reference: string | undefined;
}

export function catalogueView(id: AiProviderId, catalogue: { from_network: boolean; source: string; curated_at?: string; source_url?: string }): CatalogueView {
  const info = providerInfo(id)!;
  const source = catalogue.source === 'curated' ? info.catalogueLabel : catalogue.from_network ? 'Provider API' : info.name;
  return {
    badge: catalogue.from_network ? 'live' : 'fallback',
    source,
    curated: catalogue.from_network ? undefined : catalogue.curated_at || info.catalogueDate || undefined,
    reference: catalogue.from_network ? undefined : catalogue.source_url || info.catalogueUrl || undefined,
  };
}

export const PROVIDER_IDS: AiProviderId[] = AI_PROVIDERS.map((provider) => provider.id);
