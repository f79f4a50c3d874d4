// The interface's side of the AI engine: provider settings as the user edits them, readiness,
// model discovery, sign-in, and the three AI requests. A typed key is held only until it is saved.
import { create } from 'zustand';
import { hasBridge } from '../bridge/bridge';
import { sendCommand } from '../bridge/commands';
import {
  AI_PROVIDERS,
  aiErrorMessage,
  defaultProviderSettings,
  normalizeAuthState,
  normalizeTokenPersistence,
  providerInfo,
  type AiProviderId,
  type AuthMode,
  type AuthStatusRecord,
  type ProviderSettings,
} from './providers';

export interface AiConfig {
  defaultProvider: AiProviderId;
  providers: Record<AiProviderId, ProviderSettings>;
}

export interface ModelDiscovery {
  models: string[];
  resolved_provider: string;
  resolved_endpoint: string;
  from_network: boolean;
  source: 'curated' | 'live' | 'provider';
  fallback_reason?: string;
  source_url: string;
  curated_at?: string;
  message?: string;
}

export interface AiServiceState {
  config: AiConfig;
  isProcessing: boolean;
  lastError: string | null;
  setProviderConfig(id: AiProviderId, patch: Partial<ProviderSettings>): void;
  setDefaultProvider(id: AiProviderId): void;
  saveConfig(id: AiProviderId): Promise<boolean>;
  loadConfig(): Promise<void>;
  testProviderConnection(id: AiProviderId): Promise<{ ok?: boolean; message?: string }>;
  discoverProviderModels(id: AiProviderId): Promise<ModelDiscovery>;
  startProviderBrowserAuth(id: AiProviderId, authMode?: AuthMode): Promise<unknown>;
  getProviderAuthStatus(id: AiProviderId): Promise<AuthStatusRecord & { auth_state: string; token_persistence: string }>;
  logoutProviderAuth(id: AiProviderId): Promise<unknown>;
  generateCommitMessage(diffSummary: string, provider?: AiProviderId): Promise<string>;
  explainCode(code: string, context: string, provider?: AiProviderId): Promise<string>;
  generateResolution(baseCode: string, oursCode: string, theirsCode: string, context: string, provider?: AiProviderId): Promise<unknown>;
}

export function defaultAiConfig(): AiConfig {
  const providers = Object.fromEntries(AI_PROVIDERS.map((info) => [info.id, defaultProviderSettings(info.id)])) as Record<AiProviderId, ProviderSettings>;
  return { defaultProvider: 'openai', providers };
}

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

function curated(id: AiProviderId, settings: ProviderSettings, message: string, reason: string): ModelDiscovery {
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

export const useAiService = create<AiServiceState>()((set, get) => {
  const settingsOf = (id: AiProviderId) => get().config.providers[id];

  async function request<T>(run: () => Promise<T>): Promise<T> {
    set({ isProcessing: true });
    try {
      return await run();
    } catch (error) {
      const message = aiErrorMessage(error);
      set({ lastError: message });
      throw new Error(message);
    } finally {
      set({ isProcessing: false });
    }
  }

  return {
    config: defaultAiConfig(),
    isProcessing: false,
    lastError: null,

    setProviderConfig(id, patch) {
      set((state) => {
        const next: ProviderSettings = { ...defaultProviderSettings(id), ...state.config.providers[id], ...patch };
        if ('apiKey' in patch) next.apiKeyDirty = (patch.apiKey ?? '').trim() !== '';
        return { config: { ...state.config, providers: { ...state.config.providers, [id]: next } } };
      });
    },

    setDefaultProvider(id) {
      set((state) => ({ config: { ...state.config, defaultProvider: id } }));
    },

    async saveConfig(id) {
      const settings = settingsOf(id);
      const info = providerInfo(id)!;
      const blocker = saveBlocker(id, settings);
      if (blocker) {
        set({ lastError: blocker });
        return false;
      }
      const signIn = settings.authMode === 'adc' || settings.authMode === 'chatgpt_codex';
      const updateApiKey = settings.apiKeyDirty && settings.apiKey.trim() !== '' && !signIn;
      try {
        const reply = await (sendCommand('rpc_ai_set_config', {
          provider: id,
          apiKey: updateApiKey ? settings.apiKey : '',
          model: settings.model,
          temperature: settings.temperature,
          endpoint: settings.endpoint ?? '',
          authMode: settings.authMode ?? '',
          promptTemplate: settings.promptTemplate ?? '',
          isDefault: get().config.defaultProvider === id,
          updateApiKey,
        }) as Promise<{ success?: boolean } | null>);
        if (reply?.success !== true) {
          set({ lastError: `Failed to save ${info.name} settings.` });
          return false;
        }
        get().setProviderConfig(id, { apiKey: '', hasApiKey: settings.hasApiKey || updateApiKey });
        set({ lastError: null });
        return true;
      } catch (error) {
        set({ lastError: aiErrorMessage(error) });
        return false;
      }
    },

    async loadConfig() {
      try {
        const reply = await (sendCommand('rpc_ai_get_config') as Promise<{ default_provider?: unknown; configured_providers?: unknown } | null>);
        const entries = Array.isArray(reply?.configured_providers) ? reply.configured_providers : [];
        for (const entry of entries as Array<Record<string, unknown>>) {
          const info = providerInfo(String(entry?.provider ?? ''));
          if (!info) continue;
          const current = settingsOf(info.id);
          const hasApiKey = entry.has_api_key === true;
          const status: AuthStatusRecord = { ...entry, authenticated: hasApiKey, pending: false };
          const authMode = ['adc', 'api_key', 'chatgpt_codex'].includes(entry.auth_mode as string) ? (entry.auth_mode as AuthMode) : current.authMode;
          get().setProviderConfig(info.id, {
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
          });
        }
        const chosen = providerInfo(String(reply?.default_provider ?? ''));
        if (chosen) get().setDefaultProvider(chosen.id);
      } catch (error) {
        set({ lastError: aiErrorMessage(error) });
      }
    },

    testProviderConnection(id) {
      const settings = settingsOf(id);
      return request(async () => {
        const reply =
          (await (sendCommand('rpc_ai_test_connection', {
            provider: id,
            apiKey: settings.apiKey ?? '',
            model: settings.model ?? '',
            endpoint: settings.endpoint ?? '',
            authMode: settings.authMode ?? '',
          }) as Promise<{ ok?: boolean; message?: string } | null>)) ?? {};
        if (reply.ok === false) set({ lastError: reply.message ?? null });
        return reply;
      });
    },

    async discoverProviderModels(id) {
      const info = providerInfo(id)!;
      const settings = settingsOf(id);
      if (!info.liveModels) {
        const message =
          id === 'azure'
            ? 'Azure uses deployment names rather than a universal public model list. Enter the deployment name configured in your Azure OpenAI resource.'
            : 'Live model discovery is not available for this provider in this build. Showing a small dated fallback list instead.';
        return curated(id, settings, message, 'provider_discovery_not_supported');
      }
      try {
        const reply =
          (await (sendCommand('rpc_ai_list_models', {
            provider: id,
            apiKey: settings.apiKey ?? '',
            endpoint: settings.endpoint ?? '',
            authMode: settings.authMode ?? '',
          }) as Promise<Record<string, unknown> | null>)) ?? {};
        const listed = Array.isArray(reply.models) ? reply.models.filter((model): model is string => typeof model === 'string') : [];
        const models = [...new Set((listed.length > 0 ? listed : info.suggestedModels).map((model) => model.trim()).filter(Boolean))];
        const live = reply.from_network === true;
        const message = typeof reply.message === 'string' ? reply.message : undefined;
        const endpoint = typeof reply.resolved_endpoint === 'string' ? reply.resolved_endpoint : settings.endpoint;
        if (!live) set({ lastError: message ?? null });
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
      } catch (error) {
        const message = aiErrorMessage(error);
        if (/unimplemented/i.test(message)) {
          return curated(
            id,
            settings,
            'Live model discovery is unavailable in this build. Showing a small dated fallback list instead.',
            'backend_unimplemented',
          );
        }
        set({ lastError: message });
        throw new Error(message);
      }
    },

    startProviderBrowserAuth(id, authMode) {
      return sendCommand('rpc_ai_start_browser_auth', { provider: id, authMode: authMode ?? '' });
    },

    async getProviderAuthStatus(id) {
      const reply = ((await (sendCommand('rpc_ai_get_auth_status', { provider: id }) as Promise<AuthStatusRecord | null>)) ?? {}) as AuthStatusRecord;
      return { ...reply, auth_state: normalizeAuthState(reply), token_persistence: normalizeTokenPersistence(reply) };
    },

    logoutProviderAuth(id) {
      return sendCommand('rpc_ai_logout_auth', { provider: id });
    },

    generateCommitMessage(diffSummary, provider) {
      const chosen = provider ?? get().config.defaultProvider;
      return request(async () => {
        const reply = await (sendCommand('rpc_ai_generate_commit_message', {
          diffSummary,
          promptTemplate: settingsOf(chosen)?.promptTemplate ?? '',
          provider: chosen,
        }) as Promise<{ message?: string } | null>);
        return reply?.message ?? '';
      });
    },

    explainCode(code, context, provider) {
      return request(async () => {
        const reply = await (sendCommand('rpc_ai_explain_code', { code, context, provider: provider ?? '' }) as Promise<{ explanation?: string } | null>);
        return reply?.explanation ?? '';
      });
    },

    generateResolution(baseCode, oursCode, theirsCode, context, provider) {
      return request(() => sendCommand('rpc_ai_generate_resolution', { baseCode, oursCode, theirsCode, context, provider: provider ?? '' }));
    },
  };
});

// The saved settings are read once when the page creates the store.
queueMicrotask(() => {
  if (hasBridge()) void useAiService.getState().loadConfig();
});
