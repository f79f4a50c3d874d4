import { beforeEach, describe, expect, it } from 'vitest';
import { defaultAiConfig, useAiService } from '../../src/ai/aiServiceStore';
import { aiErrorMessage, defaultProviderSettings, normalizeAuthState, providerStatusLabel, type ProviderSettings } from '../../src/ai/providers';
import { installFakeBridge } from './fakeBridge';

const settings = (id: Parameters<typeof defaultProviderSettings>[0], patch: Partial<ProviderSettings>) => ({ ...defaultProviderSettings(id), ...patch });

describe('AI service', () => {
  beforeEach(() => useAiService.setState({ config: defaultAiConfig(), lastError: null, isProcessing: false }));

  it('saves only what may be saved, and forgets a typed key once stored', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_ai_set_config', () => ({ success: true }));
    const store = useAiService.getState();
    const cases: Array<{ id: 'openai' | 'azure' | 'anthropic'; patch: Partial<ProviderSettings>; saved: boolean; error?: string; key?: string }> = [
      { id: 'azure', patch: { apiKey: 'k' }, saved: false, error: 'Azure OpenAI requires a configured endpoint URL.' },
      { id: 'anthropic', patch: { model: ' ' }, saved: false, error: 'Anthropic (Claude) requires a model identifier.' },
      {
        id: 'anthropic',
        patch: { model: 'claude-3-opus' },
        saved: false,
        error: 'Anthropic (Claude) requires an API key before it can be used. Paste one here, or switch to ChatGPT/Codex sign-in if that provider supports it.',
      },
      { id: 'openai', patch: { authMode: 'chatgpt_codex' }, saved: true, key: '' },
      { id: 'anthropic', patch: { apiKey: ' sk-typed ' }, saved: true, key: ' sk-typed ' },
    ];
    for (const { id, patch, saved, error, key } of cases) {
      bridge.calls.length = 0;
      store.setProviderConfig(id, patch);
      expect(await store.saveConfig(id)).toBe(saved);
      if (error) {
        expect(useAiService.getState().lastError).toBe(error);
        expect(bridge.calls).toEqual([]);
      } else {
        expect(bridge.calls[0].args).toMatchObject({ provider: id, apiKey: key, updateApiKey: key !== '' });
      }
    }
    expect(useAiService.getState().config.providers.anthropic).toMatchObject({ apiKey: '', apiKeyDirty: false, hasApiKey: true });
  });

  it('derives auth states and labels', () => {
    const states: Array<[Record<string, unknown>, string]> = [
      [{ auth_state: 'error', pending: true }, 'error'],
      [{ auth_state: 'bogus', pending: true }, 'pending'],
      [{ token_persistence: 'session_only' }, 'ready_session_only'],
      [{ authenticated: true, has_api_key: true }, 'ready'],
      [{ authenticated: true }, 'degraded'],
      [{ message: 'User Signed Out' }, 'signed_out'],
      [{}, 'unconfigured'],
    ];
    for (const [status, state] of states) expect(normalizeAuthState(status)).toBe(state);
    const labels: Array<[string, ProviderSettings, string]> = [
      ['google', settings('google', { authMode: 'adc' }), 'ADC'],
      ['openai', settings('openai', { authMode: 'chatgpt_codex', authState: 'ready' }), 'ChatGPT'],
      ['openai', settings('openai', { authMode: 'chatgpt_codex', authState: 'ready_session_only' }), 'Session token'],
      ['openai', settings('openai', { authMode: 'chatgpt_codex', authState: 'degraded' }), 'Session'],
      ['openai', settings('openai', { authMode: 'chatgpt_codex' }), 'Needs auth'],
      ['local', settings('local', {}), 'Local'],
      ['anthropic', settings('anthropic', { hasApiKey: true }), 'Ready'],
      ['azure', settings('azure', { hasApiKey: true }), 'Setup'],
    ];
    for (const [id, value, label] of labels) expect(providerStatusLabel(id, value)).toBe(label);
  });

  it('turns any bridge failure into a readable message', () => {
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    const cases: Array<[unknown, string]> = [
      ['  ', 'AI request failed without an error message.'],
      [new Error(' timed out '), 'timed out'],
      [{ error: '', detail: 'quota exceeded' }, 'quota exceeded'],
      [{ code: 'E42', status: 503 }, 'AI request failed: E42 503'],
      [{ extra: 1 }, 'AI request failed: {"extra":1}'],
      [{}, 'AI request failed without an error message.'],
      [circular, 'AI request failed with a structured bridge error that could not be serialized.'],
      [undefined, 'AI request failed without an error message.'],
    ];
    for (const [error, message] of cases) expect(aiErrorMessage(error)).toBe(message);
  });

  it('answers the dated list for a provider without live listing, without asking the application', async () => {
    const bridge = installFakeBridge();
    const answer = await useAiService.getState().discoverProviderModels('google');
    expect(answer).toMatchObject({ source: 'curated', from_network: false, curated_at: '2026-05-02', models: ['gemini-2.5-pro', 'gemini-2.5-flash'] });
    expect(bridge.calls).toEqual([]);
    bridge.reply('rpc_ai_list_models', () => {
      throw { code: 'Unimplemented', message: 'Live model discovery is not available for this provider yet.', reason: null };
    });
    expect(await useAiService.getState().discoverProviderModels('local')).toMatchObject({ fallback_reason: 'backend_unimplemented' });
    bridge.reply('rpc_ai_list_models', () => {
      throw { code: 'Unknown', message: 'UNIMPLEMENTED: ListModels', reason: null };
    });
    expect(await useAiService.getState().discoverProviderModels('local')).toMatchObject({ fallback_reason: 'backend_unimplemented' });
    bridge.reply('rpc_ai_list_models', () => {
      throw { code: 'Unavailable', message: 'the provider could not be reached', reason: null };
    });
    await expect(useAiService.getState().discoverProviderModels('local')).rejects.toThrow('the provider could not be reached');
  });
});
