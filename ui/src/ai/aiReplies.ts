// What the AI store sends and how it reads the engine's answers, as plain functions: the save
// request, a configured provider's stored settings, and the model list with where it came from.
import type { AiConfig, ModelDiscovery } from './aiTypes';
import {
  normalizeAuthState,
  normalizeTokenPersistence,
  providerInfo,
  type AiProviderId,
  type AuthMode,
  type AuthStatusRecord,
  type ProviderSettings,
} from './providers';

/** The message that stops a save before any command, or undefined. */
export function saveBlocker(id: AiProviderId, settings: ProviderSettings): string | undefined {
  const info = providerInfo(id)!;
  if (!settings.model.trim()) return `${info.name} requires a model identifier.`;
  if (info.endpointRequired && !settings.endpoint.trim()) return `${info.name} requires a configured endpoint URL.`;
  const signIn = (id === 'google' && settings.authMode === 'adc') || (id === 'openai' && settings.authMode === 'chatgpt_codex');
  if (info.keyRequired && !settings.hasApiKey && !settings.apiKeyDirty && !signIn) {
    return `${info.name} requires an API key before it can be used. Paste one here, or switch to ChatGPT/Codex sign-in if that provider supports it.`;
  }
  return undefined;
}

/** The save command's arguments. A typed key goes along only when it changed and no sign-in replaces it. */
export function saveConfigArgs(id: AiProviderId, settings: ProviderSettings, config: AiConfig) {
  const signIn = settings.authMode === 'adc' || settings.authMode === 'chatgpt_codex';
  const updateApiKey = settings.apiKeyDirty && settings.apiKey.trim() !== '' && !signIn;
  return {
    provider: id,
    apiKey: updateApiKey ? settings.apiKey : '',
    model: settings.model,
    temperature: settings.temperature,
    endpoint: settings.endpoint ?? '',
    authMode: settings.authMode ?? '',
    promptTemplate: settings.promptTemplate ?? '',
    isDefault: config.defaultProvider === id,
    updateApiKey,
  };
}

/** One configured provider of the engine's answer as a settings patch; fields it lacks keep their current values. */
export function storedProviderPatch(entry: Record<string, unknown>, current: ProviderSettings): Partial<ProviderSettings> {
  const hasApiKey = entry.has_api_key === true;
  const status: AuthStatusRecord = { ...entry, authenticated: hasApiKey, pending: false };
  const authMode = ['adc', 'api_key', 'chatgpt_codex'].includes(entry.auth_mode as string) ? (entry.auth_mode as AuthMode) : current.authMode;
  return {
    apiKey: '',
    model: typeof entry.model === 'string' && entry.model.trim() ? entry.model : current.model,
    temperature: typeof entry.temperature === 'number' ? entry.temperature : current.temperature,
    endpoint: typeof entry.endpoint === 'string' ? entry.endpoint : current.endpoint,
    authMode,
    promptTemplate: typeof entry.prompt_template === 'string' ? entry.prompt_template : current.promptTemplate,
    hasApiKey,
    apiKeyDirty: false,
    authAccountLabel: typeof entry.auth_account_label === 'string' ? entry.auth_account_label : current.authAccountLabel,
    authState: normalizeAuthState(status),
    tokenPersistence: normalizeTokenPersistence(status),
  };
}

/** The provider's small dated list, for when no live list can be had. */
export function curatedModels(id: AiProviderId, settings: ProviderSettings, message: string, reason: string): ModelDiscovery {
  const info = providerInfo(id)!;
  return {
    models: [...info.suggestedModels],
    resolved_provider: id,
    resolved_endpoint: settings.endpoint || '',
    from_network: false,
    source: 'curated',
    fallback_reason: reason,
    source_url: info.catalogueUrl,
    curated_at: info.catalogueDate,
    message,
  };
}

/** Why a provider has no live model list. */
export function noLiveModelsMessage(id: AiProviderId): string {
  return id === 'azure'
    ? 'Azure uses deployment names rather than a universal public model list. Enter the deployment name configured in your Azure OpenAI resource.'
    : 'Live model discovery is not available for this provider in this build. Showing a small dated fallback list instead.';
}

/** The engine's model list: trimmed and deduplicated, the provider's suggestions when it lists none, and marked live only when it came from the network. */
export function discoveryFromReply(id: AiProviderId, settings: ProviderSettings, reply: Record<string, unknown>): ModelDiscovery {
  const info = providerInfo(id)!;
  const listed = Array.isArray(reply.models) ? reply.models.filter((model): model is string => typeof model === 'string') : [];
  const models = [...new Set((listed.length > 0 ? listed : info.suggestedModels).map((model) => model.trim()).filter(Boolean))];
  const live = reply.from_network === true;
  const message = typeof reply.message === 'string' ? reply.message : undefined;
  const endpoint = typeof reply.resolved_endpoint === 'string' ? reply.resolved_endpoint : settings.endpoint;
  return {
    models,
    resolved_provider: typeof reply.resolved_provider === 'string' ? reply.resolved_provider : id,
    resolved_endpoint: endpoint,
    from_network: live,
    source: live ? 'live' : 'provider',
    ...(live ? {} : { fallback_reason: message, curated_at: info.catalogueDate }),
    source_url: live ? endpoint : info.catalogueUrl,
    message,
  };
}
