import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { defaultAiConfig, useAiService } from '../../src/ai/aiServiceStore';
import { defaultProviderSettings, type AiProviderId, type ProviderSettings } from '../../src/ai/providers';
import { useLayoutStore } from '../../src/shared/layout/layoutStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import AiSettings from '../../src/settings/ai/AiSettings';
import { deriveProvider, healthCardView, selectedProvider, type AuthStatus, type Health } from '../../src/ai/aiSettingsModel';
import { POLL_ATTEMPTS, TIMED_OUT_MESSAGE, useChatGptSignIn } from '../../src/settings/ai/signIn';
import { isOpenableAddress } from '../../src/settings/openAddress';
import { installFakeBridge, type FakeBridge } from './fakeBridge';
import { deferred, renderSettings, resetLayout } from './settingsRender';

let bridge: FakeBridge;
beforeEach(() => {
  resetLayout();
  bridge = installFakeBridge();
  useAiService.setState({ config: defaultAiConfig(), isProcessing: false, lastError: null });
  useToastStore.setState({ toasts: [] });
  useChatGptSignIn.setState({ busy: false, status: null });
});

const settings = (id: AiProviderId, patch: Partial<ProviderSettings> = {}): ProviderSettings => ({ ...defaultProviderSettings(id), ...patch });
const status = (patch: Partial<AuthStatus>): AuthStatus => ({
  provider: 'openai',
  auth_mode: 'chatgpt_codex',
  pending: false,
  authenticated: false,
  has_api_key: false,
  message: '',
  account_label: '',
  auth_state: 'unconfigured',
  token_persistence: 'none',
  ...patch,
});
const notices = () => useToastStore.getState().toasts.map(({ message, type }) => [type, message]);

describe('derived values', () => {
  it.each([
    [['local', 'anthropic', 'google'], 'local'],
    [[null, 'anthropic', 'google'], 'anthropic'],
    [[null, null, 'google'], 'google'],
    [['nonsense', null, null], 'openai'],
    [[null, null, null], 'openai'],
  ] as const)('selection %j -> %s', (inputs, chosen) => {
    expect(selectedProvider(inputs[0], inputs[1], inputs[2])).toBe(chosen);
  });

  it.each<[string, AiProviderId, Partial<ProviderSettings>, AuthStatus | null, RegExp | '']>([
    ['key missing', 'anthropic', {}, null, /^Finish setting up Anthropic/],
    ['key stored', 'anthropic', { hasApiKey: true }, null, ''],
    ['azure without endpoint', 'azure', { hasApiKey: true }, null, /requires an endpoint URL/],
    ['local needs nothing', 'local', {}, null, ''],
    ['google ADC', 'google', { authMode: 'adc' }, null, ''],
    ['ChatGPT signed in', 'openai', { authMode: 'chatgpt_codex' }, status({ auth_state: 'ready' }), ''],
    ['ChatGPT degraded', 'openai', { authMode: 'chatgpt_codex' }, status({ auth_state: 'degraded' }), /^OpenAI has not exposed a reusable token/],
    [
      'ChatGPT pending with a message',
      'openai',
      { authMode: 'chatgpt_codex' },
      status({ auth_state: 'pending', message: 'Waiting on you.' }),
      /^Waiting on you\.$/,
    ],
    ['ChatGPT never signed in', 'openai', { authMode: 'chatgpt_codex' }, null, /^Finish the ChatGPT sign-in/],
  ])('test blocked: %s', (_name, id, patch, authStatus, reason) => {
    const blocked = deriveProvider(id, settings(id, patch), authStatus).testBlockedReason;
    if (reason === '') expect(blocked).toBe('');
    else expect(blocked).toMatch(reason);
  });

  const health = (ok: boolean, message = ''): Health => ({
    ok,
    message,
    resolved_provider: 'x',
    resolved_model: 'm',
    resolved_endpoint: 'http://127.0.0.1:9',
    latency_ms: 12,
  });
  it.each<[string, AiProviderId, Partial<ProviderSettings>, AuthStatus | null, Health | null, string]>([
    ['health ok wins', 'openai', { authMode: 'chatgpt_codex' }, status({ auth_state: 'pending' }), health(true), 'Connected'],
    ['failed health, degraded', 'openai', { authMode: 'chatgpt_codex' }, status({ auth_state: 'degraded' }), health(false, 'no'), 'Session only'],
    ['failed health', 'anthropic', { hasApiKey: true }, null, health(false, 'no'), 'Needs attention'],
    ['pending before needs-auth', 'openai', { authMode: 'chatgpt_codex' }, status({ auth_state: 'pending' }), null, 'Authorizing'],
    ['needs auth', 'openai', { authMode: 'chatgpt_codex' }, null, null, 'Needs auth'],
    [
      'session token',
      'openai',
      { authMode: 'chatgpt_codex', authState: 'ready_session_only' },
      status({ auth_state: 'ready_session_only' }),
      null,
      'Session token',
    ],
    ['setup', 'anthropic', {}, null, null, 'Setup needed'],
    ['adc', 'google', { authMode: 'adc' }, null, null, 'ADC ready'],
    ['chatgpt ready', 'openai', { authMode: 'chatgpt_codex', authState: 'ready', tokenPersistence: 'persisted', hasApiKey: true }, null, null, 'ChatGPT ready'],
    ['local', 'local', {}, null, null, 'Local ready'],
    ['configured', 'anthropic', { hasApiKey: true }, null, null, 'Configured'],
  ])('health card: %s', (_name, id, patch, authStatus, result, badge) => {
    expect(healthCardView(id, settings(id, patch), authStatus, result).badge).toBe(badge);
  });

  it('health card notes: the secure-storage note comes last, chips carry account, model and latency', () => {
    const view = healthCardView(
      'openai',
      settings('openai', { authMode: 'chatgpt_codex', authState: 'ready_session_only', tokenPersistence: 'session_only' }),
      status({ auth_state: 'ready_session_only', token_persistence: 'session_only', account_label: ' ada ' }),
      health(true),
    );
    expect(view.notes.at(-1)).toMatch(/^Native secure storage is unavailable/);
    expect(view.notes.slice(0, 2)).toEqual([
      'A reusable OpenAI token is available for the current app session, but it could not be stored in the OS vault.',
      'You can test and generate now, but you will need to sign in again after closing the app unless secure storage is restored.',
    ]);
    expect(view.chips).toEqual(['Account: ada', 'Model: m', 'Latency: 12 ms']);
  });

  it.each([
    ['https://auth.example.com/authorize?x=1', true],
    ['http://127.0.0.1:1455/callback', true],
    ['http://localhost:8080/', true],
    ['http://[::1]:9/', true],
    ['http://auth.example.com/', false],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['https://user:pw@example.com/', false],
    ['not a url', false],
  ])('opens %s: %s', (address, openable) => {
    expect(isOpenableAddress(address)).toBe(openable);
  });
});

describe('the section', () => {
  it('a never-saved provider shows 0.3 and the default model as placeholder; a typed key will replace the stored one', async () => {
    useAiService.getState().setProviderConfig('anthropic', { hasApiKey: true, temperature: Number.NaN });
    useLayoutStore.setState({ aiSettingsSelectedProvider: 'anthropic' });
    renderSettings(<AiSettings />);
    expect(screen.getByTestId('ai-temperature').textContent).toBe('(0.3)');
    screen.getByText('Stored in keychain');
    fireEvent.change(screen.getByPlaceholderText('Leave blank to keep the saved key'), { target: { value: 'sk-new' } });
    screen.getByText('Will replace on save');
    expect(screen.queryByText('Stored in keychain')).toBeNull();
  });

  it('the composer choice is preselected when this screen has none', () => {
    useLayoutStore.setState({ commitComposerSelectedProvider: 'local' });
    renderSettings(<AiSettings />);
    expect(screen.getByTestId('ai-config-panel').textContent).toContain('Configuring: Local / Ollama');
    expect(useLayoutStore.getState().aiSettingsSelectedProvider).toBe('local');
  });

  it('a model edit clears the test result only; an endpoint edit also clears the catalogue', async () => {
    useLayoutStore.setState({ aiSettingsSelectedProvider: 'local' });
    bridge.reply('rpc_ai_test_connection', () => ({
      ok: true,
      message: 'pong',
      resolved_model: 'llama3',
      resolved_endpoint: 'http://127.0.0.1:11434/v1',
      latency_ms: 3,
    }));
    bridge.reply('rpc_ai_list_models', () => ({ models: ['llama3', 'qwen'], from_network: true, resolved_endpoint: 'http://127.0.0.1:11434/v1' }));
    renderSettings(<AiSettings />);
    fireEvent.click(screen.getByText('Discover Live Catalog'));
    await screen.findByTestId('ai-catalogue');
    fireEvent.click(screen.getByText('Test Connection'));
    await waitFor(() => expect(screen.getByTestId('ai-health-card').getAttribute('data-badge')).toBe('Connected'));
    expect(notices()).toEqual([
      ['success', 'Local / Ollama: 2 models discovered.'],
      ['success', 'Local / Ollama connection OK.'],
    ]);
    fireEvent.click(screen.getByText('qwen'));
    expect(screen.getByTestId('ai-health-card').getAttribute('data-badge')).toBe('Local ready');
    screen.getByTestId('ai-catalogue');
    fireEvent.change(screen.getByDisplayValue('http://127.0.0.1:11434/v1'), { target: { value: 'http://127.0.0.1:9/v1' } });
    expect(screen.queryByTestId('ai-catalogue')).toBeNull();
  });

  it('make default restores the previous default when the save fails', async () => {
    useLayoutStore.setState({ aiSettingsSelectedProvider: 'local' });
    bridge.reply('rpc_ai_set_config', () => {
      throw 'engine unavailable';
    });
    renderSettings(<AiSettings />);
    fireEvent.click(screen.getByText('Make this the default provider'));
    await waitFor(() => expect(notices()).toEqual([['error', 'engine unavailable']]));
    expect(useAiService.getState().config.defaultProvider).toBe('openai');
    expect(bridge.calls.find((call) => call.name === 'rpc_ai_set_config')!.args).toMatchObject({ provider: 'local', isDefault: true });
  });

  it('save reports the store error', async () => {
    useLayoutStore.setState({ aiSettingsSelectedProvider: 'anthropic' });
    renderSettings(<AiSettings />);
    fireEvent.click(screen.getByText('Save AI Settings'));
    await waitFor(() => expect(notices()[0]?.[1]).toMatch(/^Failed to save AI settings: Anthropic \(Claude\) requires an API key/));
    expect(bridge.calls.some((call) => call.name === 'rpc_ai_set_config')).toBe(false);
  });
});

describe('ChatGPT sign-in poll', () => {
  const opened: string[] = [];
  const deps = { wait: async () => {}, open: async (address: string) => void opened.push(address) };
  beforeEach(() => {
    opened.length = 0;
    useAiService.getState().setProviderConfig('openai', { authMode: 'chatgpt_codex' });
    bridge.reply('rpc_ai_set_config', () => ({ success: true }));
    bridge.reply('rpc_ai_start_browser_auth', () => ({ auth_url: 'http://127.0.0.1:1455/authorize', message: 'Opening the browser.' }));
    bridge.reply('rpc_ai_get_config', () => ({ default_provider: 'openai', configured_providers: [] }));
  });
  const statusReads = () => bridge.calls.filter((call) => call.name === 'rpc_ai_get_auth_status').length;

  it.each<[string, Array<Record<string, unknown>>, number, [string, string]]>([
    [
      'ready after a few reads',
      [{ auth_state: 'pending' }, { auth_state: 'pending' }, { auth_state: 'ready', account_label: 'ada@example.com' }],
      3,
      ['success', 'Signed in with ChatGPT as ada@example.com.'],
    ],
    ['degraded', [{ auth_state: 'pending' }, { auth_state: 'degraded', message: 'No reusable token.' }], 2, ['success', 'No reusable token.']],
    ['refused', [{ auth_state: 'error', message: 'Access denied by the user.' }], 1, ['error', 'Access denied by the user.']],
  ])('%s', async (_name, replies, reads, notice) => {
    bridge.reply('rpc_ai_get_auth_status', () => replies.shift() ?? { auth_state: 'pending' });
    await useChatGptSignIn.getState().start(deps);
    expect(statusReads()).toBe(reads);
    expect(notices()).toEqual([notice]);
    expect(opened).toEqual(['http://127.0.0.1:1455/authorize']);
    expect(useChatGptSignIn.getState().busy).toBe(false);
    expect(bridge.calls.some((call) => call.name === 'rpc_ai_get_config')).toBe(notice[0] === 'success');
  });

  it(`times out after ${POLL_ATTEMPTS} pending reads`, async () => {
    bridge.reply('rpc_ai_get_auth_status', () => ({ auth_state: 'pending' }));
    let waits = 0;
    await useChatGptSignIn.getState().start({ ...deps, wait: async () => void (waits += 1) });
    expect([statusReads(), waits]).toEqual([POLL_ATTEMPTS, POLL_ATTEMPTS - 1]);
    expect(notices()).toEqual([['error', TIMED_OUT_MESSAGE]]);
    expect(useChatGptSignIn.getState().status).toMatchObject({ auth_state: 'error', pending: false, message: TIMED_OUT_MESSAGE });
  });

  it('an address that is not https or loopback opens nothing and says so', async () => {
    bridge.reply('rpc_ai_start_browser_auth', () => ({ auth_url: 'http://evil.example.com/authorize', message: '' }));
    bridge.reply('rpc_ai_get_auth_status', () => ({ auth_state: 'error', message: 'Sign-in was not completed.' }));
    await useChatGptSignIn.getState().start();
    expect(bridge.calls.some((call) => call.name === 'shell:open_url')).toBe(false);
    expect(notices()[0]).toEqual(['error', expect.stringMatching(/^Refused to open "http:\/\/evil\.example\.com\/authorize"/)]);
  });

  it('one poll per page: it outlives the section and a remount cannot start a second', async () => {
    const first = deferred<unknown>();
    // The section reads the status once at mount; then the poll reads.
    const reads = [() => ({ auth_state: 'unconfigured' }), () => first.promise, () => ({ auth_state: 'ready', account_label: 'ada' })];
    bridge.reply('rpc_ai_get_auth_status', () => (reads.shift() ?? (() => ({ auth_state: 'ready' })))());
    bridge.reply('shell:open_url', () => null);
    useLayoutStore.setState({ aiSettingsSelectedProvider: 'openai' });
    const view = renderSettings(<AiSettings />);
    await act(async () => {});
    fireEvent.click(screen.getAllByText('Sign in with ChatGPT').at(-1)!);
    await waitFor(() => expect(screen.getByText('Waiting for browser sign-in...')).toBeTruthy());
    view.unmount();
    renderSettings(<AiSettings />);
    const button = screen.getByText('Waiting for browser sign-in...') as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await useChatGptSignIn.getState().start(deps);
    expect(bridge.calls.filter((call) => call.name === 'rpc_ai_start_browser_auth')).toHaveLength(1);
    await act(async () => first.resolve({ auth_state: 'pending' }));
    await waitFor(() => expect(notices()).toContainEqual(['success', 'Signed in with ChatGPT as ada.']));
    expect(bridge.calls.filter((call) => call.name === 'shell:open_url').map((call) => call.args)).toEqual([{ url: 'http://127.0.0.1:1455/authorize' }]);
  });
});
