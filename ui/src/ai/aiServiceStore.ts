// The interface's side of the AI engine: provider settings as the user edits them, readiness,
// model discovery, sign-in, and the three AI requests. A typed key is held only until it is saved.
import { create, type StoreApi } from 'zustand';
import { failureParts, hasBridge } from '../bridge/bridge';
import { sendCommand } from '../bridge/commands';
import { curatedModels, discoveryFromReply, noLiveModelsMessage, saveBlocker, saveConfigArgs, storedProviderPatch } from './aiReplies';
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
import type { AiConfig, ModelDiscovery } from './aiTypes';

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

export { saveBlocker } from './aiReplies';

type SetAi = StoreApi<AiServiceState>['setState'];
type GetAi = () => AiServiceState;

/** Saves one provider's settings; a typed key leaves the page once saved. */
async function saveProviderConfig(set: SetAi, get: GetAi, id: AiProviderId): Promise<boolean> {
  const settings = get().config.providers[id];
  const info = providerInfo(id)!;
  const blocker = saveBlocker(id, settings);
  if (blocker) {
    set({ lastError: blocker });
    return false;
  }
  const args = saveConfigArgs(id, settings, get().config);
  try {
    const reply = await (sendCommand('rpc_ai_set_config', args) as Promise<{ success?: boolean } | null>);
    if (reply?.success !== true) {
      set({ lastError: `Failed to save ${info.name} settings.` });
      return false;
    }
    get().setProviderConfig(id, { apiKey: '', hasApiKey: settings.hasApiKey || args.updateApiKey });
    set({ lastError: null });
    return true;
  } catch (error) {
    set({ lastError: aiErrorMessage(error) });
    return false;
  }
}

/** The saved settings of every provider and the default one, into the store. */
async function loadSavedConfig(set: SetAi, get: GetAi): Promise<void> {
  try {
    const reply = await (sendCommand('rpc_ai_get_config') as Promise<{ default_provider?: unknown; configured_providers?: unknown } | null>);
    const entries = Array.isArray(reply?.configured_providers) ? reply.configured_providers : [];
    for (const entry of entries as Array<Record<string, unknown>>) {
      const info = providerInfo(String(entry?.provider ?? ''));
      if (!info) continue;
      get().setProviderConfig(info.id, storedProviderPatch(entry, get().config.providers[info.id]));
    }
    const chosen = providerInfo(String(reply?.default_provider ?? ''));
    if (chosen) get().setDefaultProvider(chosen.id);
  } catch (error) {
    set({ lastError: aiErrorMessage(error) });
  }
}

/** The provider's models: live where it lists them, else the curated list. */
async function discoverModels(set: SetAi, get: GetAi, id: AiProviderId): Promise<ModelDiscovery> {
  const info = providerInfo(id)!;
  const settings = get().config.providers[id];
  if (!info.liveModels) return curatedModels(id, settings, noLiveModelsMessage(id), 'provider_discovery_not_supported');
  try {
    const reply =
      (await (sendCommand('rpc_ai_list_models', {
        provider: id,
        apiKey: settings.apiKey ?? '',
        endpoint: settings.endpoint ?? '',
        authMode: settings.authMode ?? '',
      }) as Promise<Record<string, unknown> | null>)) ?? {};
    const discovery = discoveryFromReply(id, settings, reply);
    if (!discovery.from_network) set({ lastError: discovery.message ?? null });
    return discovery;
  } catch (error) {
    const message = aiErrorMessage(error);
    // The engine answers Unimplemented; older texts only said so in words.
    if (failureParts(error).code === 'Unimplemented' || /unimplemented/i.test(message)) {
      return curatedModels(
        id,
        settings,
        'Live model discovery is unavailable in this build. Showing a small dated fallback list instead.',
        'backend_unimplemented',
      );
    }
    set({ lastError: message });
    throw new Error(message);
  }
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

    saveConfig: (id) => saveProviderConfig(set, get, id),
    loadConfig: () => loadSavedConfig(set, get),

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

    discoverProviderModels: (id) => discoverModels(set, get, id),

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
