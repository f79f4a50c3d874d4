import { describe, expect, it } from 'vitest';
import { keyLabel, modelHint, providerCardDetail } from '../../src/settings/ai/aiSettingsView';

describe('AI provider card detail', () => {
  const openai = { id: 'openai' as const, defaultModel: 'gpt', liveModels: true };
  const azure = { id: 'azure' as const, defaultModel: '', liveModels: false };
  it.each([
    ['the signed-in ChatGPT account first', openai, { authMode: 'chatgpt_codex', authAccountLabel: ' me@x ', model: 'm' }, true, 'me@x'],
    ['the chosen model when usable', openai, { authMode: 'api_key', authAccountLabel: 'me@x', model: ' m1 ' }, true, 'm1'],
    ['the default model for a blank one', openai, { authMode: 'api_key', authAccountLabel: '', model: ' ' }, true, 'gpt'],
    ['discovery for a live catalogue not set up', openai, { authMode: 'api_key', authAccountLabel: '', model: '' }, false, 'discover after setup'],
    ['a model to enter otherwise', azure, { authMode: 'api_key', authAccountLabel: '', model: '' }, false, 'enter model'],
    ['an account label only counts for ChatGPT sign-in', azure, { authMode: 'chatgpt_codex', authAccountLabel: 'me', model: 'dep' }, true, 'dep'],
  ])('%s', (_name, provider, settings, usable, expected) => {
    expect(providerCardDetail(provider, settings, usable)).toBe(expected);
  });
});

describe('AI key block and model hint', () => {
  it.each([
    [{ usesAdc: true, usesChatGpt: false }, 'Google ADC / OAuth'],
    [{ usesAdc: false, usesChatGpt: true }, 'ChatGPT / Codex Sign-In'],
    [{ usesAdc: false, usesChatGpt: false }, 'API Key'],
  ])('%o is labelled %s', (derived, label) => {
    expect(keyLabel(derived)).toBe(label);
  });

  it.each([
    [true, 'azure', 'chipsAfterDiscovery'],
    [false, 'azure', 'azureDeploymentName'],
    [false, 'local', 'manualEntry'],
  ] as const)('live %s, provider %s: %s', (live, provider, hint) => {
    expect(modelHint(live, provider)).toBe(hint);
  });
});
