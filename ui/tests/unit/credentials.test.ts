import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useCommandLogStore } from '../../src/bridge/commandLog';
import {
  credentialToForgeAccount,
  forgeAccountsForHost,
  normalizeForgeHost,
  normalizeHostAndPort,
  type CredentialEntry,
} from '../../src/session/credentials/forgeAccounts';
import { useCredentials } from '../../src/session/credentials/credentialsStore';
import {
  FOREIGN_TARGET_MESSAGE,
  fetchForgeRepoMetadata,
  forgeRepoMetadataTarget,
  forgeRepoSizeBytes,
  formatByteSize,
} from '../../src/security/credentials/sizePreflight';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { installFakeBridge } from './fakeBridge';

const credential = (fields: Partial<CredentialEntry>): CredentialEntry => ({ id: 'c1', label: '', username: '', kind: 1, ...fields });

describe('forge accounts', () => {
  it('normalises hosts: the forge host without its port, the account host with it', () => {
    const cases: Array<[string, string, string]> = [
      [' https://user@GitHub.com:443/owner/repo/ ', 'github.com', 'github.com'],
      ['git.example.org/', 'git.example.org', 'git.example.org'],
      ['ssh://git@code.example.org:2222', 'code.example.org', 'code.example.org:2222'],
      ['ssh://git@code.example.org:22', 'code.example.org', 'code.example.org'],
      ['http://127.0.0.1:41517/origin.git', '127.0.0.1', '127.0.0.1:41517'],
      ['http://[::1]:8080/x', '[::1]', '[::1]:8080'],
      ['git@host.example:org/repo.git', 'host.example', 'host.example'],
      ['git@GitLab.Example.com:team/app.git', 'gitlab.example.com', 'gitlab.example.com'],
      ['host.example:8443', 'host.example', 'host.example:8443'],
      ['a@b@Host.Example', 'host.example', 'host.example'],
      ['   ', '', ''],
    ];
    for (const [input, host, withPort] of cases) {
      expect(normalizeForgeHost(input)).toBe(host);
      expect(normalizeHostAndPort(input)).toBe(withPort);
    }
  });

  it('reads a credential as a forge account in the documented order', () => {
    const cases: Array<[Partial<CredentialEntry>, Record<string, unknown> | undefined]> = [
      [
        { service: 'GitLab', host: 'https://gitlab.example.org/', label: ' ' },
        { providerId: 'gitlab', host: 'gitlab.example.org', accountLabel: 'GitLab account', isLegacy: false },
      ],
      [{ service: 'sourcehut', host: 'git.sr.ht', label: 'x' }, undefined],
      [{ label: 'GitHub / ghe.example.com / work / bot' }, { providerId: 'github', host: 'ghe.example.com', accountLabel: 'work / bot', isLegacy: false }],
      [
        { label: 'github.com', username: 'github.com' },
        { providerId: 'github', host: 'github.com', accountLabel: 'GitHub token', username: '', isLegacy: true },
      ],
      [{ label: 'my token', username: 'me' }, undefined],
    ];
    for (const [fields, expected] of cases) {
      const account = credentialToForgeAccount(credential(fields));
      if (expected) expect(account).toMatchObject(expected);
      else expect(account).toBeUndefined();
    }
    expect(forgeAccountsForHost([credential({ label: 'GitHub / ghe.example.com / work' })], 'https://GHE.example.com/org')).toHaveLength(1);
    expect(forgeAccountsForHost([credential({ label: 'GitHub / ghe.example.com / work' })], '')).toEqual([]);
  });
});

describe('remote size preflight', () => {
  it('builds targets only for the known forges on their default hosts', () => {
    const cases: Array<[string, string | undefined, string | undefined]> = [
      ['git@github.com:octo/hello.git', undefined, 'https://api.github.com/repos/octo/hello'],
      ['https://github.com/octo/hello%20world.GIT/', undefined, 'https://api.github.com/repos/octo/hello%20world'],
      ['https://gitlab.com/group/sub/project.git', undefined, 'https://gitlab.com/api/v4/projects/group%2Fsub%2Fproject'],
      ['https://bitbucket.org/team/repo', undefined, 'https://api.bitbucket.org/2.0/repositories/team/repo'],
      ['https://gitlab.example.org/group/project.git', 'gitlab', undefined],
      ['https://github.com/only-owner', undefined, undefined],
      ['https://gitea.com/a/b', undefined, undefined],
      ['not a url', undefined, undefined],
    ];
    for (const [url, provider, apiUrl] of cases) expect(forgeRepoMetadataTarget(url, provider)?.apiUrl).toBe(apiUrl);
  });

  it('sends only to a built target, without cookies or redirects, and clears its timer', async () => {
    vi.useFakeTimers();
    try {
      const fetcher = vi.fn(async () => new Response('{"size": 3}', { status: 200 }));
      const target = forgeRepoMetadataTarget('https://github.com/octo/hello')!;
      const result = await fetchForgeRepoMetadata(fetcher as unknown as typeof fetch, target, { headers: { Authorization: 'Bearer t' } }, 5000);
      expect(result.json).toEqual({ size: 3 });
      expect(fetcher).toHaveBeenCalledWith('https://api.github.com/repos/octo/hello', expect.objectContaining({ credentials: 'omit', redirect: 'error' }));
      expect(vi.getTimerCount()).toBe(0);
      const forged = { ...target, apiUrl: 'http://127.0.0.1:9/steal' };
      await expect(fetchForgeRepoMetadata(fetcher as unknown as typeof fetch, forged, {}, 5000)).rejects.toThrow(FOREIGN_TARGET_MESSAGE);
      expect(() => Object.assign(target, { apiUrl: 'http://127.0.0.1:9/steal' })).toThrow();
      expect(fetcher).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it('reads sizes and formats them', () => {
    expect(forgeRepoSizeBytes('github', { size: 2 })).toBe(2048);
    expect(forgeRepoSizeBytes('gitlab', { statistics: { repository_size: 10 } })).toBe(10);
    expect(forgeRepoSizeBytes('bitbucket', { size: 'big' })).toBeUndefined();
    const cases: Array<[number, string]> = [
      [1536, '1.50 KB'],
      [0, 'Unknown'],
      [Number.NaN, 'Unknown'],
      [1023.6, '1024 B'],
      [15 * 1024 * 1024, '15.0 MB'],
      [300 * 1024 ** 3, '300 GB'],
      [5 * 1024 ** 5, '5120 TB'],
    ];
    for (const [bytes, text] of cases) expect(formatByteSize(bytes)).toBe(text);
  });
});

describe('credentials store', () => {
  beforeEach(() => {
    useCredentials.getState().clear();
    useCommandLogStore.getState().clear();
  });

  it('keeps a revealed secret until cleared, the store is cleared or another repository is shown', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_credentials_reveal', (args) => ({ entry: { id: args.id, label: 'work' }, secret: 'ghp_abcdefghijklmnop' }));
    const store = useCredentials.getState();
    const forgetters: Array<() => void> = [store.clearSecret, store.clear, () => store.noteShownRepository('b'), () => store.noteShownRepository(null)];
    for (const forget of forgetters) {
      store.noteShownRepository('a');
      expect(await store.reveal('c1')).toBe('ghp_abcdefghijklmnop');
      store.noteShownRepository('a');
      expect(useCredentials.getState().secret).toEqual({ id: 'c1', secret: 'ghp_abcdefghijklmnop' });
      forget();
      expect(useCredentials.getState().secret).toBeUndefined();
    }
    expect(JSON.stringify(window.localStorage)).not.toContain('ghp_');
  });

  it('opens the secure-store recovery on a keyring failure, keeping the secret out of every text', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_credentials_save', () => {
      throw 'could not store secret: the Secret Service keyring is locked';
    });
    const failure = await useCredentials
      .getState()
      .save({ label: 'work', username: 'me', kind: 1, secret: 'glpat-abcdefghijklmnop' })
      .catch((error: unknown) => error);
    expect(isActionHandled(failure)).toBe(true);
    const spec = useRecoveryDialog.getState().spec!;
    expect(spec).toMatchObject({ scenario: 'secure-store', title: 'Credential could not be stored', dismissLabel: 'Review secure storage' });
    expect(JSON.stringify(spec)).not.toContain('glpat-');
    expect(JSON.stringify(useCommandLogStore.getState().entries)).not.toContain('glpat-');
    expect(useCredentials.getState()).toMatchObject({ saving: false, error: null });
  });
});
