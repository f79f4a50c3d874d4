import { describe, expect, it } from 'vitest';
import { discoveryFromReply, saveConfigArgs, storedProviderPatch } from '../../src/ai/aiReplies';
import { defaultAiConfig } from '../../src/ai/aiServiceStore';
import { defaultProviderSettings, providerInfo, type ProviderSettings } from '../../src/ai/providers';

const current: ProviderSettings = { ...defaultProviderSettings('openai'), model: 'kept-model', endpoint: 'https://kept.example', authAccountLabel: 'kept' };

describe('a stored provider entry read back', () => {
  it.each([
    ['an empty entry keeps every current value', {}, { model: 'kept-model', endpoint: 'https://kept.example', authMode: undefined, hasApiKey: false }],
    ['a blank model keeps the current one', { model: '   ' }, { model: 'kept-model' }],
    ['stored values replace current ones', { model: 'gpt-x', endpoint: '', temperature: 0.9 }, { model: 'gpt-x', endpoint: '', temperature: 0.9 }],
    ['an unknown auth mode keeps the current one', { auth_mode: 'magic' }, { authMode: undefined }],
    ['a known auth mode is taken', { auth_mode: 'chatgpt_codex' }, { authMode: 'chatgpt_codex' }],
    ['a stored key reads as ready and persisted', { has_api_key: true }, { hasApiKey: true, authState: 'ready', tokenPersistence: 'persisted' }],
    ['no stored key reads as unconfigured', { has_api_key: false }, { hasApiKey: false, authState: 'unconfigured', tokenPersistence: 'none' }],
  ])('%s', (_case, entry, expected) => {
    const patch = storedProviderPatch(entry as Record<string, unknown>, current);
    expect(patch).toMatchObject(expected);
    // A key typed before the read is never kept, nor marked as changed.
    expect(patch.apiKey).toBe('');
    expect(patch.apiKeyDirty).toBe(false);
  });
});

describe('the save request', () => {
  it.each([
    ['a typed key goes along', { apiKey: 'sk-1', apiKeyDirty: true }, 'sk-1', true],
    ['an untouched key stays stored', { apiKey: '', apiKeyDirty: false }, '', false],
    ['a blank typed key is not sent', { apiKey: '   ', apiKeyDirty: true }, '', false],
    ['a sign-in replaces the key', { apiKey: 'sk-1', apiKeyDirty: true, authMode: 'chatgpt_codex' as const }, '', false],
  ])('%s', (_case, patch, apiKey, updateApiKey) => {
    const args = saveConfigArgs('openai', { ...current, ...patch }, defaultAiConfig());
    expect(args).toMatchObject({ provider: 'openai', apiKey, updateApiKey, isDefault: true });
  });
});

describe('a model list answer', () => {
  const suggested = providerInfo('openai')!.suggestedModels;
  it.each([
    [
      'a live list, trimmed and deduplicated',
      { models: [' a ', 'a', 'b', '', 7], from_network: true, resolved_endpoint: 'https://live' },
      ['a', 'b'],
      'live',
      'https://live',
    ],
    ['an empty list falls back to the suggestions', { models: [], from_network: true }, suggested, 'live', 'https://kept.example'],
    ['a list not from the network is the provider’s', { models: ['m'], message: 'offline' }, ['m'], 'provider', providerInfo('openai')!.catalogueUrl],
  ])('%s', (_case, reply, models, source, sourceUrl) => {
    const discovery = discoveryFromReply('openai', current, reply);
    expect(discovery).toMatchObject({ models, source, source_url: sourceUrl, from_network: source === 'live' });
    if (source === 'live') expect(discovery.fallback_reason).toBeUndefined();
    else expect(discovery).toMatchObject({ fallback_reason: 'offline', curated_at: providerInfo('openai')!.catalogueDate });
  });
});
