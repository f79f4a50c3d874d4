// Which default changes follow a save or a disconnect, where each provider's token page is, and
// which addresses may reach the system opener.
import { describe, expect, it, vi } from 'vitest';
import { credentialToForgeAccount, type AccountPreference, type CredentialEntry } from '../../src/session/credentials/forgeAccounts';
import {
  accountsOfProvider,
  defaultsAfterSave,
  disconnectAccount,
  FORGE_ACCOUNT_PROVIDERS,
  formBlock,
  formHostOf,
  isOpenableUrl,
  isRepositoryScoped,
  planDisconnect,
  resolveTokenPage,
  typedAccountLabel,
} from '../../src/remote/forge/forgeAccountsModel';

const provider = (id: string) => FORGE_ACCOUNT_PROVIDERS.find((entry) => entry.id === id)!;
const credential = (id: string, host = 'github.com', label = id): CredentialEntry => ({ id, label, username: '', kind: 1, service: 'github', host });
const account = (entry: CredentialEntry) => credentialToForgeAccount(entry)!;
const pref = (host: string, credentialId: string): AccountPreference => ({ providerId: 'github', host, credentialId });

describe('defaults after saving an account', () => {
  it.each([
    [
      'first account on a host becomes its default',
      { host: 'github.com', originalHost: '', editedId: undefined, savedId: 'a', preferences: [], before: [] },
      [{ host: 'github.com', credentialId: 'a' }],
    ],
    [
      'a second account on the host leaves the default alone',
      { host: 'github.com', originalHost: '', editedId: undefined, savedId: 'b', preferences: [pref('github.com', 'a')], before: ['a'] },
      [],
    ],
    [
      'a host without preference but with another account stays without default',
      { host: 'github.com', originalHost: '', editedId: undefined, savedId: 'b', preferences: [], before: ['a'] },
      [],
    ],
    [
      'editing the default and moving its host moves the default',
      { host: 'git.corp.example', originalHost: 'github.com', editedId: 'a', savedId: 'a', preferences: [pref('github.com', 'a')], before: ['a'] },
      [{ host: 'github.com' }, { host: 'git.corp.example', credentialId: 'a' }],
    ],
    [
      'editing the default on the same host keeps it',
      { host: 'github.com', originalHost: 'github.com', editedId: 'a', savedId: 'a', preferences: [pref('github.com', 'a')], before: ['a'] },
      [{ host: 'github.com', credentialId: 'a' }],
    ],
    [
      'editing the only account of a host',
      { host: 'github.com', originalHost: 'github.com', editedId: 'a', savedId: 'a', preferences: [], before: ['a'] },
      [{ host: 'github.com', credentialId: 'a' }],
    ],
  ])('%s', (_name, input, changes) => {
    const accountsBefore = input.before.map((id) => account(credential(id)));
    expect(
      defaultsAfterSave({
        providerId: 'github',
        host: input.host,
        originalHost: input.originalHost,
        editedId: input.editedId,
        savedId: input.savedId,
        preferences: input.preferences,
        accountsBefore,
      }),
    ).toEqual(changes);
  });
});

describe('disconnect', () => {
  const a = account(credential('a', 'github.com', 'Alpha'));
  const b = account(credential('b', 'github.com', 'Beta'));
  const other = account(credential('c', 'git.corp.example', 'Corp'));

  const run = async (target = a, preferences = [pref('github.com', 'a')], failRemove = false) => {
    const order: string[] = [];
    const steps = {
      setDefault: vi.fn(async (host: string, id?: string) => order.push(`default ${host} ${id ?? 'none'}`)),
      remove: vi.fn(async (id: string) => {
        order.push(`remove ${id}`);
        if (failRemove) throw new Error('keyring locked');
      }),
    };
    const sorted = accountsOfProvider([target.credential, b.credential, other.credential], 'github', preferences);
    const outcome = disconnectAccount(target, planDisconnect(target, sorted, preferences), steps);
    return { order, outcome };
  };

  it('moves the default to the next account on the host before removing', async () => {
    const { order, outcome } = await run();
    await outcome;
    expect(order).toEqual(['default github.com b', 'remove a']);
  });

  it('clears the default when the host has no other account', async () => {
    const { order, outcome } = await run(other, [pref('git.corp.example', 'c')]);
    await outcome;
    expect(order).toEqual(['default git.corp.example none', 'remove c']);
  });

  it('leaves defaults alone for an account that is not the default', async () => {
    const { order, outcome } = await run(b);
    await outcome;
    expect(order).toEqual(['remove b']);
  });

  it('puts the default back when the removal fails', async () => {
    const { order, outcome } = await run(a, [pref('github.com', 'a')], true);
    await expect(outcome).rejects.toThrow('keyring locked');
    expect(order).toEqual(['default github.com b', 'remove a', 'default github.com a']);
  });

  it('lists the host default first, then by label', () => {
    const list = accountsOfProvider(
      [credential('z', 'github.com', 'Zed'), credential('y', 'github.com', 'Yak'), credential('x', 'github.com', 'Xu')],
      'github',
      [pref('github.com', 'z')],
    );
    expect(list.map((entry) => entry.credential.id)).toEqual(['z', 'x', 'y']);
  });
});

describe('token pages', () => {
  it.each([
    ['github', '', 'https://github.com/settings/tokens/new?scopes=repo,read:user,workflow&description=Ostrel', true],
    ['github', 'https://GHE.corp.example/', 'https://ghe.corp.example/settings/tokens/new?scopes=repo,read:user,workflow&description=Ostrel', false],
    ['gitlab', 'gitlab.com', 'https://gitlab.com/-/profile/personal_access_tokens?name=Ostrel&scopes=api,read_user', true],
    ['gitea', 'code.example.org:3000', 'https://code.example.org/user/settings/applications', false],
    ['azure', '', 'https://dev.azure.com/_usersSettings/tokens', false],
    ['azure', 'tfs.corp.example', 'https://tfs.corp.example/_usersSettings/tokens', false],
  ])('%s on %j', (id, host, url, direct) => {
    expect(resolveTokenPage(provider(id), host)).toEqual({ url, direct });
  });

  it.each([
    ['azure', '', true],
    ['azure', 'tfs.corp.example', true],
    ['bitbucket', '', false],
    ['bitbucket', 'bitbucket.org', false],
    ['bitbucket', 'bb.corp.example', true],
    ['github', 'ghe.corp.example', false],
  ])('%s on %j is validated per repository: %s', (id, host, scoped) => {
    expect(isRepositoryScoped(provider(id), host)).toBe(scoped);
  });

  it.each([
    ['https://github.com/settings/tokens', true],
    ['http://127.0.0.1:8080/token', true],
    ['http://[::1]:9000/', true],
    ['http://localhost/x', true],
    ['http://github.com/settings/tokens', false],
    ['file:///etc/passwd', false],
    ['javascript:alert(1)', false],
    ['https://', false],
    ['not a url', false],
  ])('%s may open: %s', (url, openable) => {
    expect(isOpenableUrl(url)).toBe(openable);
  });
});

describe('the open form', () => {
  it.each([
    ['github', '', 'github.com'],
    ['github', '  GHE.Example.com:8443 ', 'ghe.example.com:8443'],
    ['gitlab', 'https://gitlab.example.com/', 'gitlab.example.com'],
  ])('%s with host %j acts on %s', (id, typed, host) => {
    expect(formHostOf(provider(id), { host: typed })).toBe(host);
  });

  it.each([
    [{ accountLabel: ' Work ', username: 'me' }, 'Work'],
    [{ accountLabel: '  ', username: ' me ' }, 'me'],
    [{ accountLabel: '', username: '' }, undefined],
  ])('labels %j as %s', (values, label) => {
    expect(typedAccountLabel(values)).toBe(label);
  });

  // A blocked vault is the reason shown even when the token is also missing.
  it.each([
    [true, true, 'vault'],
    [true, false, 'vault'],
    [false, true, 'token'],
    [false, false, undefined],
  ] as const)('vault blocked %s, token empty %s: blocked by %s', (vault, empty, block) => {
    expect(formBlock(vault, empty)).toBe(block);
  });
});
