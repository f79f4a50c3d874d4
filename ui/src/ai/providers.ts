// The AI providers the interface knows, and what their settings say about readiness.

export type AiProviderId = 'openai' | 'anthropic' | 'google' | 'azure' | 'openrouter' | 'local';
export type AuthState = 'unconfigured' | 'pending' | 'ready' | 'ready_session_only' | 'degraded' | 'signed_out' | 'error';
export type TokenPersistence = 'none' | 'persisted' | 'session_only';
export type AuthMode = 'api_key' | 'adc' | 'chatgpt_codex';

export interface AiProviderInfo {
  id: AiProviderId;
  name: string;
  badge: string;
  description: string;
  defaultModel: string;
  suggestedModels: string[];
  catalogueLabel: string;
  catalogueUrl: string;
  catalogueDate: string;
  keyRequired: boolean;
  endpointRequired: boolean;
  defaultEndpoint: string;
  liveModels: boolean;
  systemSignIn: boolean;
  subscriptionSignIn: boolean;
}

const CATALOGUE_DATE = '2026-05-02';
export const LOCAL_ENDPOINT = 'http://127.0.0.1:11434/v1';

export const AI_PROVIDERS: AiProviderInfo[] = [
  {
    id: 'openai',
    name: 'OpenAI (GPT / Codex)',
    badge: 'OAI',
    description: 'GPT and coding-oriented OpenAI models via API key or ChatGPT/Codex sign-in.',
    defaultModel: 'gpt-5.5',
    suggestedModels: ['gpt-5.5', 'gpt-5.4-mini', 'gpt-5.4-nano'],
    catalogueLabel: 'OpenAI models guide',
    catalogueUrl: 'https://platform.openai.com/docs/models',
    catalogueDate: CATALOGUE_DATE,
    keyRequired: true,
    endpointRequired: false,
    defaultEndpoint: '',
    liveModels: true,
    systemSignIn: false,
    subscriptionSignIn: true,
  },
  {
    id: 'anthropic',
    name: 'Anthropic (Claude)',
    badge: 'ANT',
    description: 'Claude family for reasoning-heavy review and merge help.',
    defaultModel: 'claude-3-opus',
    suggestedModels: ['claude-opus-4-20250514', 'claude-sonnet-4-20250514'],
    catalogueLabel: 'Anthropic models API',
    catalogueUrl: 'https://docs.anthropic.com/en/docs/about-claude/models',
    catalogueDate: CATALOGUE_DATE,
    keyRequired: true,
    endpointRequired: false,
    defaultEndpoint: '',
    liveModels: true,
    systemSignIn: false,
    subscriptionSignIn: false,
  },
  {
    id: 'google',
    name: 'Google (Gemini)',
    badge: 'GGL',
    description: 'Gemini models through the Google Generative Language API.',
    defaultModel: 'gemini-1.5-pro',
    suggestedModels: ['gemini-2.5-pro', 'gemini-2.5-flash'],
    catalogueLabel: 'Google Gemini models',
    catalogueUrl: 'https://ai.google.dev/gemini-api/docs/models',
    catalogueDate: CATALOGUE_DATE,
    keyRequired: true,
    endpointRequired: false,
    defaultEndpoint: '',
    liveModels: false,
    systemSignIn: true,
    subscriptionSignIn: false,
  },
  {
    id: 'azure',
    name: 'Azure OpenAI',
    badge: 'AZR',
    description: 'Enterprise-hosted OpenAI-compatible deployments.',
    defaultModel: 'gpt-4o',
    suggestedModels: ['your-deployment-name'],
    catalogueLabel: 'Azure deployment name',
    catalogueUrl: 'https://learn.microsoft.com/azure/ai-services/openai/concepts/models',
    catalogueDate: CATALOGUE_DATE,
    keyRequired: true,
    endpointRequired: true,
    defaultEndpoint: '',
    liveModels: false,
    systemSignIn: false,
    subscriptionSignIn: false,
  },
  {
    id: 'openrouter',
    name: 'OpenRouter',
    badge: 'RTR',
    description: 'Aggregated access to multiple hosted models.',
    defaultModel: 'openai/gpt-4o',
    suggestedModels: ['openai/gpt-5.5', 'anthropic/claude-sonnet-4', 'google/gemini-2.5-pro'],
    catalogueLabel: 'OpenRouter model catalog',
    catalogueUrl: 'https://openrouter.ai/models',
    catalogueDate: CATALOGUE_DATE,
    keyRequired: true,
    endpointRequired: false,
    defaultEndpoint: '',
    liveModels: true,
    systemSignIn: false,
    subscriptionSignIn: false,
  },
  {
    id: 'local',
    name: 'Local / Ollama',
    badge: 'LOC',
    description: 'OpenAI-compatible local endpoint such as Ollama.',
    defaultModel: 'llama3',
    suggestedModels: ['llama3.2', 'qwen2.5-coder'],
    catalogueLabel: 'Local Ollama tags',
    catalogueUrl: 'http://127.0.0.1:11434/api/tags',
    catalogueDate: CATALOGUE_DATE,
    keyRequired: false,
    endpointRequired: false,
    defaultEndpoint: LOCAL_ENDPOINT,
    liveModels: true,
    systemSignIn: false,
    subscriptionSignIn: false,
  },
];

export interface ProviderSettings {
  apiKey: string;
  model: string;
  temperature: number;
  endpoint: string;
  authMode?: AuthMode;
  promptTemplate: string;
  hasApiKey: boolean;
  apiKeyDirty: boolean;
  authAccountLabel: string;
  authState?: AuthState;
  tokenPersistence?: TokenPersistence;
}

const AUTH_STATES: AuthState[] = ['unconfigured', 'pending', 'ready', 'ready_session_only', 'degraded', 'signed_out', 'error'];
const PERSISTENCES: TokenPersistence[] = ['none', 'persisted', 'session_only'];
const isAuthState = (value: unknown): value is AuthState => AUTH_STATES.includes(value as AuthState);
const isPersistence = (value: unknown): value is TokenPersistence => PERSISTENCES.includes(value as TokenPersistence);

export function providerInfo(id: string): AiProviderInfo | undefined {
  return AI_PROVIDERS.find((provider) => provider.id === id);
}

export function defaultProviderSettings(id: AiProviderId): ProviderSettings {
  const info = providerInfo(id)!;
  return {
    apiKey: '',
    model: info.defaultModel,
    temperature: 0.3,
    endpoint: info.defaultEndpoint,
    ...(id === 'google' ? { authMode: 'api_key' as const } : {}),
    promptTemplate: '',
    hasApiKey: false,
    apiKeyDirty: false,
    authAccountLabel: '',
  };
}

export interface AuthStatusRecord {
  auth_state?: unknown;
  token_persistence?: unknown;
  pending?: unknown;
  authenticated?: unknown;
  has_api_key?: unknown;
  message?: unknown;
}

export function normalizeAuthState(status: AuthStatusRecord): AuthState {
  if (isAuthState(status.auth_state)) return status.auth_state;
  if (status.pending === true) return 'pending';
  if (status.token_persistence === 'session_only') return 'ready_session_only';
  if (status.authenticated === true) return status.has_api_key === true ? 'ready' : 'degraded';
  if (typeof status.message === 'string' && /signed out/i.test(status.message)) return 'signed_out';
  return 'unconfigured';
}

export function normalizeTokenPersistence(status: AuthStatusRecord): TokenPersistence {
  if (isPersistence(status.token_persistence)) return status.token_persistence;
  if (normalizeAuthState(status) === 'ready_session_only') return 'session_only';
  return status.has_api_key === true ? 'persisted' : 'none';
}

export function effectiveAuthState(settings: ProviderSettings): AuthState | undefined {
  if (isAuthState(settings.authState)) return settings.authState;
  if (settings.tokenPersistence === 'session_only') return 'ready_session_only';
  if (settings.tokenPersistence === 'persisted') return 'ready';
  if (settings.authMode !== 'chatgpt_codex' && settings.hasApiKey) return 'ready';
  return undefined;
}

export function effectiveTokenPersistence(settings: ProviderSettings): TokenPersistence | undefined {
  if (isPersistence(settings.tokenPersistence)) return settings.tokenPersistence;
  const state = effectiveAuthState(settings);
  if (state === 'ready_session_only') return 'session_only';
  if (settings.authMode === 'chatgpt_codex') {
    if (state === 'ready' && settings.hasApiKey) return 'persisted';
    return isAuthState(settings.authState) ? 'none' : undefined;
  }
  if (settings.hasApiKey) return 'persisted';
  return isAuthState(settings.authState) ? 'none' : undefined;
}

export const usesGoogleAdc = (id: string, settings: ProviderSettings) => id === 'google' && settings.authMode === 'adc';
export const usesChatGptSignIn = (id: string, settings: ProviderSettings) => id === 'openai' && settings.authMode === 'chatgpt_codex';

function chatGpt(id: string, settings: ProviderSettings) {
  const signIn = usesChatGptSignIn(id, settings);
  const state = effectiveAuthState(settings);
  const persistence = effectiveTokenPersistence(settings);
  return {
    session: signIn && (state === 'ready' || state === 'ready_session_only' || state === 'degraded'),
    persisted: signIn && (state === 'ready' || persistence === 'persisted'),
    sessionOnly: signIn && (state === 'ready_session_only' || persistence === 'session_only'),
  };
}

export function isProviderUsable(id: string, settings: ProviderSettings): boolean {
  const info = providerInfo(id);
  if (!info) return false;
  if (info.endpointRequired && !settings.endpoint.trim()) return false;
  const chat = chatGpt(id, settings);
  if (usesGoogleAdc(id, settings) || chat.persisted || chat.sessionOnly || !info.keyRequired) return true;
  return settings.hasApiKey || settings.apiKey.trim() !== '';
}

export function providerStatusLabel(id: string, settings: ProviderSettings): string {
  const chat = chatGpt(id, settings);
  if (usesGoogleAdc(id, settings)) return 'ADC';
  if (chat.persisted) return 'ChatGPT';
  if (chat.sessionOnly) return 'Session token';
  if (chat.session) return 'Session';
  if (isProviderUsable(id, settings)) return id === 'local' ? 'Local' : 'Ready';
  if (usesChatGptSignIn(id, settings)) return 'Needs auth';
  return 'Setup';
}

export function providerSetupMessage(id: string, settings: ProviderSettings): string | undefined {
  const info = providerInfo(id);
  if (!info) return undefined;
  if (info.endpointRequired && !settings.endpoint.trim()) {
    return `${info.name} requires an endpoint URL before Ostrel can test or use it. Paste the Azure deployment chat completions URL in AI settings.`;
  }
  if (isProviderUsable(id, settings)) return undefined;
  if (usesChatGptSignIn(id, settings)) {
    return chatGpt(id, settings).session
      ? `Ostrel has your ChatGPT session, but OpenAI has not exposed a reusable token for ${info.name} yet. Switch to API Key mode or use a workspace with OpenAI Platform access.`
      : `Finish the ChatGPT sign-in in AI settings, or switch ${info.name} back to API Key mode, before using it here.`;
  }
  return `Finish setting up ${info.name} in AI settings before using it here, or open AI settings to review the missing field.`;
}

export const providerUsageBlocker = providerSetupMessage;

export function aiErrorMessage(error: unknown): string {
  const blank = 'AI request failed without an error message.';
  if (typeof error === 'string') return error.trim() || blank;
  if (error instanceof Error) return error.message.trim() || blank;
  if (typeof error === 'object' && error !== null) {
    const record = error as Record<string, unknown>;
    for (const field of ['message', 'error', 'detail', 'details', 'reason']) {
      const value = record[field];
      if (typeof value === 'string' && value.trim()) return value.trim();
    }
    const parts = [record.code, record.status].filter((value) => typeof value === 'string' || typeof value === 'number').map(String);
    if (parts.length > 0) return `AI request failed: ${parts.join(' ')}`;
    try {
      const json = JSON.stringify(error);
      if (json && json !== '{}') return `AI request failed: ${json}`;
    } catch {
      return 'AI request failed with a structured bridge error that could not be serialized.';
    }
  }
  return blank;
}
