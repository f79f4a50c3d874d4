// The vault's per-credential view and its handling of revealed secrets and late replies, and the
// identity rules of the integrations section.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import { useCredentials } from '../../src/session/credentials/credentialsStore';
import { effectiveIdentity, EMPTY_IDENTITY, identityFormFrom, normalizeSigningFormat, originCounts } from '../../src/settings/integrations/identityModel';
import { BridgeContext } from '../../src/shared/contexts';
import { useRepo } from '../../src/session/pageSession';
import { VaultSection } from '../../src/remote/vault/VaultSection';
import { describeCredential } from '../../src/security/vault/vaultModel';
import { installFakeBridge } from './fakeBridge';

const token = { id: 'c1', label: 'Work', username: 'jane', kind: 1, service: 'github', host: 'github.com' };

describe('credential view', () => {
  const binding = (remoteName: string, credentialId = 'c1') => ({ remoteName, providerId: 'github', host: 'github.com', credentialId });
  it.each([
    [
      'default on its host, remotes in name order',
      [{ providerId: 'GitHub', host: 'https://GitHub.com/', credentialId: 'c1' }],
      [binding('upstream'), binding('origin'), binding('fork', 'c2')],
      true,
      ['origin', 'upstream'],
    ],
    ['another credential is the default', [{ providerId: 'github', host: 'github.com', credentialId: 'c2' }], [], false, []],
    ['a default for another provider does not count', [{ providerId: 'gitlab', host: 'github.com', credentialId: 'c1' }], [], false, []],
  ])('%s', (_name, preferences, bindings, isDefault, linked) => {
    const view = describeCredential(token, preferences, bindings);
    expect(view.account?.providerId).toBe('github');
    expect(view.isDefault).toBe(isDefault);
    expect(view.linkedRemotes).toEqual(linked);
  });

  it('has no forge account for a plain secret', () => {
    expect(describeCredential({ id: 'p', label: 'proxy', username: '', kind: 3 }, [], []).account).toBeUndefined();
  });
});

describe('vault section', () => {
  afterEach(() => {
    useRepo.setState({ repoId: null, path: null, remotes: [] });
    useCredentials.getState().clear();
  });

  const show = () =>
    render(
      <IntlProvider locale="en" messages={{}}>
        <BridgeContext.Provider value>
          <VaultSection bridgeReady />
        </BridgeContext.Provider>
      </IntlProvider>,
    );

  const baseBridge = () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_credentials_list', () => [{ ...token, label: 'Work <b>token</b>' }]);
    bridge.reply('rpc_credentials_storage_status', () => ({ available: true }));
    bridge.reply('rpc_forge_accounts_list_preferences', () => []);
    return bridge;
  };

  it('shows a revealed secret only until Hide, and forgets it when the view goes away', async () => {
    const bridge = baseBridge();
    bridge.reply('rpc_credentials_reveal', () => ({ entry: token, secret: 'ghp_S3cretValue' }));
    const view = show();
    fireEvent.click(await screen.findByRole('button', { name: 'Reveal secret' }));
    await screen.findByTestId('secret-visible');
    expect(document.body.textContent).toContain('ghp_S3cretValue');
    expect(screen.getByText('Work <b>token</b> is visible in plain text on this screen until you hide it.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Hide' }));
    expect(document.body.innerHTML).not.toContain('ghp_S3cretValue');

    fireEvent.click(screen.getByRole('button', { name: 'Reveal secret' }));
    await screen.findByTestId('secret-visible');
    act(() => useRepo.setState({ repoId: 'other', path: '/other' }));
    expect(screen.queryByTestId('secret-visible')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Reveal secret' }));
    await screen.findByTestId('secret-visible');
    view.unmount();
    expect(useCredentials.getState().secret).toBeUndefined();
  });

  it('drops a binding reply that arrives after the repository changed', async () => {
    const bridge = baseBridge();
    let answerFirst: (value: unknown) => void = () => {};
    bridge.reply('rpc_repo_remote_account_bindings_list', (args) =>
      args.repoId === 'r1'
        ? new Promise((resolve) => (answerFirst = resolve))
        : [{ remote_name: 'mirror', provider_id: 'github', host: 'github.com', credential_id: 'c1' }],
    );
    useRepo.setState({ repoId: 'r1', path: '/r1', remotes: [{ name: 'origin', urls: ['https://github.com/o/r1'] }] });
    show();
    await screen.findByText('Checking repo remotes...');
    act(() => useRepo.setState({ repoId: 'r2', path: '/r2', remotes: [{ name: 'mirror', urls: ['https://github.com/o/r2'] }] }));
    await screen.findByText('Linked remote: mirror');
    await act(async () => answerFirst([{ remote_name: 'origin', provider_id: 'github', host: 'github.com', credential_id: 'c1' }]));
    await waitFor(() => expect(screen.queryByText('Linked remote: origin')).toBeNull());
    expect(screen.getByText('Linked remote: mirror')).toBeTruthy();
  });

  it.each([
    ['   ', 'Enter the replacement secret.'],
    ['', 'Enter the replacement secret.'],
  ])('refuses a replacement secret of %j without calling the vault', async (secret, message) => {
    const bridge = baseBridge();
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Replace credential' }));
    const field = document.querySelector<HTMLInputElement>('input[name="credential-secret"]')!;
    fireEvent.input(field, { target: { value: secret } });
    fireEvent.submit(document.getElementById('credential-form')!);
    await screen.findByText(message);
    expect(bridge.calls.some((call) => call.name === 'rpc_credentials_save')).toBe(false);
  });

  it('keeps a typed secret out of the page markup', async () => {
    const bridge = baseBridge();
    bridge.reply('rpc_credentials_save', (args) => ({ ...(args.input as object), id: 'c9' }));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Add credential' }));
    fireEvent.change(document.querySelector('input[name="credential-label"]')!, { target: { value: 'CI' } });
    const field = document.querySelector<HTMLInputElement>('input[name="credential-secret"]')!;
    fireEvent.input(field, { target: { value: '  tok-123456789  ' } });
    expect(document.body.innerHTML).not.toContain('tok-123456789');
    await act(async () => fireEvent.submit(document.getElementById('credential-form')!));
    const input = bridge.calls.find((call) => call.name === 'rpc_credentials_save')!.args.input as Record<string, unknown>;
    expect(input).toMatchObject({ label: 'CI', secret: 'tok-123456789', kind: 1 });
  });
});

describe('identity rules', () => {
  it.each([
    [' OpenPGP ', 'openpgp'],
    ['SSH', 'ssh'],
    ['x509', 'x509'],
    ['gpg', ''],
    ['', ''],
    [undefined, ''],
  ])('signing format %j reads as %j', (stored, format) => {
    expect(normalizeSigningFormat(stored)).toBe(format);
    expect(identityFormFrom({ signing_format: stored as string }).signingFormat).toBe(format);
  });

  it('takes each effective value from the repository when set, else from global', () => {
    const repo = { ...EMPTY_IDENTITY, userName: '  ', userEmail: 'repo@example.com' };
    const global = { ...EMPTY_IDENTITY, userName: 'Global Name', userEmail: 'global@example.com' };
    expect(effectiveIdentity(repo, global)).toEqual({ name: 'Global Name', email: 'repo@example.com', ready: true });
    expect(effectiveIdentity(EMPTY_IDENTITY, { ...EMPTY_IDENTITY, userName: 'Only name' }).ready).toBe(false);
  });

  it.each([
    [
      {
        user_name_origin: 'repository',
        user_email_origin: 'repository',
        commit_signing_enabled_origin: 'repository',
        tag_signing_enabled_origin: 'repository',
        signing_format_origin: 'repository',
        signing_key_origin: 'repository',
      },
      6,
      0,
    ],
    [{ user_name_origin: 'repository', user_email_origin: 'global', signing_key_origin: 'command line' }, 1, 5],
    [{}, 0, 6],
  ])('counts origins of %j', (record, overrides, inherited) => {
    expect(originCounts(record)).toEqual({ overrides, inherited });
  });
});
