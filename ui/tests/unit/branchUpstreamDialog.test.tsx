import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BranchUpstreamDialog } from '../../src/refs/menus/BranchUpstreamDialog';
import { startingUpstream, upstreamChoices } from '../../src/refs/menus/branchUpstreamModel';
import { useRemoteAccounts } from '../../src/security/credentials/remoteAccountsStore';
import { useRepo } from '../../src/session/pageSession';
import { installFakeBridge } from './fakeBridge';

describe('upstream dialog saved-account block', () => {
  let vaultAvailable = true;
  let bindingsFail = false;

  beforeEach(() => {
    vaultAvailable = true;
    bindingsFail = false;
    const bridge = installFakeBridge();
    bridge.reply('rpc_credentials_storage_status', () => ({ available: vaultAvailable }));
    bridge.reply('rpc_repo_remote_account_bindings_list', () => {
      if (bindingsFail) throw new Error('bindings file unreadable');
      return [{ remote_name: 'origin', provider_id: 'github', host: 'github.com', credential_id: 'c1', credential_label: 'ada@github' }];
    });
    useRepo.setState({ repoId: 'r', path: '/r', head: 'refs/heads/main', remotes: [] });
  });
  afterEach(() => {
    useRemoteAccounts.getState().clear();
    useRepo.setState({ repoId: null, path: null, head: null, remotes: [] });
  });

  const show = () =>
    render(
      <IntlProvider locale="en" onError={() => {}}>
        <BranchUpstreamDialog
          isOpen
          branchName="feature"
          remoteBranches={['refs/remotes/origin/feature', 'refs/remotes/mirror/feature']}
          initialUpstream="refs/remotes/origin/feature"
          hasRemotes
          onClose={() => {}}
          onConfirm={vi.fn(async () => {})}
          onOpenRemoteManager={() => {}}
          onFetchRemotes={async () => {}}
        />
      </IntlProvider>,
    );

  it.each([
    [
      'bound remote, vault ready',
      { vault: true, fail: false, choose: undefined },
      { remote: 'origin', status: 'Saved account ready', account: 'ada@github', ready: 'true' },
    ],
    [
      'another remote has no binding',
      { vault: true, fail: false, choose: 'refs/remotes/mirror/feature' },
      { remote: 'mirror', status: 'Needs saved account', account: 'No saved Ostrel account linked', ready: 'false' },
    ],
    [
      'vault unavailable',
      { vault: false, fail: false, choose: undefined },
      { remote: 'origin', status: 'Vault unavailable', account: 'ada@github', ready: 'false' },
    ],
    [
      'bindings failed to load',
      { vault: true, fail: true, choose: undefined },
      { remote: 'origin', status: 'Binding unavailable', account: 'No saved Ostrel account linked', ready: 'false' },
    ],
  ])('%s', async (_name, given, expected) => {
    vaultAvailable = given.vault;
    bindingsFail = given.fail;
    show();
    if (given.choose) fireEvent.change(screen.getByRole('combobox'), { target: { value: given.choose } });
    const block = await screen.findByTestId('upstream-account');
    await waitFor(() => expect(within(block).getByTestId('upstream-account-status').textContent).toBe(expected.status));
    expect(within(block).getByText(`Selected remote: ${expected.remote}`)).toBeTruthy();
    if (expected.account) expect(block.textContent).toContain(expected.account);
    expect(block.getAttribute('data-ready')).toBe(expected.ready);
  });
});

describe('upstream choices', () => {
  it.each<[string, string[], string[], string, string[]]>([
    [
      'known refs come first, each once',
      ['refs/remotes/origin/main'],
      ['refs/remotes/origin/dev', 'refs/remotes/origin/main'],
      '',
      ['refs/remotes/origin/main', 'refs/remotes/origin/dev'],
    ],
    ['a typed filter shows only the matches read', ['refs/remotes/origin/main'], ['refs/remotes/origin/dev'], 'dev', ['refs/remotes/origin/dev']],
    ['nothing known and nothing listed', [], [], '', []],
  ])('%s', (_case, known, listed, query, expected) => {
    expect(upstreamChoices(known, listed, query)).toEqual(expected);
  });

  it.each<[string, string | undefined, string[], string]>([
    ['the proposed upstream when offered', 'refs/remotes/up/main', ['refs/remotes/origin/main', 'refs/remotes/up/main'], 'refs/remotes/up/main'],
    ['the first choice when the proposal is not offered', 'refs/remotes/gone/main', ['refs/remotes/origin/main'], 'refs/remotes/origin/main'],
    ['the first choice without a proposal', undefined, ['refs/remotes/origin/main'], 'refs/remotes/origin/main'],
    ['none without choices', 'refs/remotes/origin/main', [], ''],
  ])('starts on %s', (_case, proposed, choices, expected) => {
    expect(startingUpstream(proposed, choices)).toBe(expected);
  });
});
