import { describe, expect, it, vi } from 'vitest';
import type { ForgeAccount } from '../../src/session/credentials/forgeAccounts';
import { forgeRepoMetadataTarget } from '../../src/security/credentials/sizePreflight';
import {
  applyPreset,
  BAD_DEPTH_MESSAGE,
  CLONE_DEFAULTS,
  cloneReadiness,
  cloneSource,
  finalClonePath,
  largeModeActive,
  matchingAccounts,
  MISSING_FIELDS_MESSAGE,
  MISSING_FILTER_MESSAGE,
  planClone,
  planLine,
  preflightAvailability,
  quickStartActive,
  samePickerPath,
  sizeRecommendation,
  strategyParts,
  suggestFolderName,
  type CloneFields,
} from '../../src/repo/picker/cloneModel';
import { runSizePreflight, TIMED_OUT_MESSAGE } from '../../src/repo/picker/sizePreflightRun';
import { describeVaultReadiness, type VaultReadiness } from '../../src/security/vault/readiness';
import { normalizeTrust } from '../../src/security/trustSettings';

const account = (label: string, host = 'github.com', providerId = 'github', providerName = 'GitHub', id = label): ForgeAccount => ({
  credential: { id, label, username: `${label}-user`, kind: 1 },
  providerId,
  providerName,
  host,
  accountLabel: label,
  username: `${label}-user`,
  isLegacy: false,
});

describe('clone source', () => {
  it.each([
    ['', 'Pending', 'Pending', '', undefined],
    ['https://github.com/acme/tool.git', 'HTTPS', 'github.com', 'github.com', 'GitHub'],
    ['ssh://git@gitlab.com:2222/group/sub/name.git', 'SSH', 'gitlab.com', 'gitlab.com', 'GitLab'],
    ['git@gitlab.com:group/sub/name.git', 'SSH', 'gitlab.com', 'gitlab.com', 'GitLab'],
    ['https://user:tok@Git.Example.org:8443/x/y', 'HTTPS', 'git.example.org', 'git.example.org', undefined],
    ['http://bitbucket.org/team/repo', 'HTTP', 'bitbucket.org', 'bitbucket.org', 'Bitbucket'],
    ['not a url', 'Git', 'Custom host', '', undefined],
    ['file:///srv/repo.git', 'FILE', 'Custom host', '', undefined],
  ])('%j is %s on %s', (url, transport, hostLabel, normalizedHost, providerName) => {
    const source = cloneSource(url);
    expect(source).toMatchObject({ transport, hostLabel, normalizedHost });
    expect(source.providerName).toBe(providerName);
  });

  it('resolves a GitLab SSH URL with subgroups to the full project path', () => {
    expect(forgeRepoMetadataTarget('git@gitlab.com:group/sub/name.git', 'gitlab')?.repoPath).toBe('group/sub/name');
  });
});

describe('folder and path', () => {
  it.each([
    ['git@gitlab.com:group/sub/name.git', 'name'],
    ['https://github.com/acme/Tool.GIT/', 'Tool'],
    ['   ', ''],
    ['host:repo', 'repo'],
  ])('%j suggests %j', (url, name) => {
    expect(suggestFolderName(url)).toBe(name);
  });

  it.each([
    ['C:\\work\\', '/a/b', 'C:\\work\\a\\b'],
    ['/home/u', 'x', '/home/u/x'],
    ['/home/u/', '//x//y', '/home/u/x/y'],
    ['', 'x', 'x'],
    ['/home/u', '  ', '/home/u'],
  ])('parent %j and folder %j give %j', (parent, folder, path) => {
    expect(finalClonePath(parent, folder)).toBe(path);
  });

  it.each([
    ['/home/u/repo', '/home/u/repo/', true],
    ['C:\\Work\\Repo', 'c:/work/repo', true],
    ['/home/U/repo', '/home/u/repo', false],
    ['', '', false],
  ])('%j and %j are the same opened path: %s', (left, right, same) => {
    expect(samePickerPath(left, right)).toBe(same);
  });
});

const form = (patch: Partial<CloneFields>): CloneFields => ({
  ...CLONE_DEFAULTS,
  url: ' https://github.com/acme/tool.git ',
  parentFolder: '/home/u',
  folderName: 'tool',
  ...patch,
});

describe('clone plan', () => {
  it.each([
    [{ url: ' ' }, MISSING_FIELDS_MESSAGE],
    [{ parentFolder: '' }, MISSING_FIELDS_MESSAGE],
    [{ folderName: '  ' }, MISSING_FIELDS_MESSAGE],
    [{ partial: true, partialFilter: ' ' }, MISSING_FILTER_MESSAGE],
    [{ shallow: true, depth: '0' }, BAD_DEPTH_MESSAGE],
    [{ shallow: true, depth: '-1' }, BAD_DEPTH_MESSAGE],
    [{ shallow: true, depth: 'abc' }, BAD_DEPTH_MESSAGE],
    [{ shallow: true, depth: '1abc' }, BAD_DEPTH_MESSAGE],
    [{ shallow: true, depth: '' }, BAD_DEPTH_MESSAGE],
  ])('%j is refused', (patch, error) => {
    expect(planClone(form(patch))).toEqual({ error });
  });

  it('sends only the options that are on', () => {
    expect(planClone(form({ depth: 'abc', partialFilter: 'tree:0', sparsePatterns: 'docs' }))).toEqual({
      request: { url: 'https://github.com/acme/tool.git', path: '/home/u/tool', recurseSubmodules: true },
    });
    expect(
      planClone(
        form({
          partial: true,
          partialFilter: ' blob:limit=1m ',
          shallow: true,
          depth: ' 3 ',
          sparse: true,
          sparsePatterns: 'docs\r\n\n  src/app  \n',
          sparseCone: false,
          recurseSubmodules: false,
        }),
      ),
    ).toEqual({
      request: {
        url: 'https://github.com/acme/tool.git',
        path: '/home/u/tool',
        partialFilter: 'blob:limit=1m',
        shallowDepth: 3,
        sparseCheckout: true,
        sparsePatterns: ['docs', 'src/app'],
        sparseCone: false,
        recurseSubmodules: false,
      },
    });
  });

  it('presets, their highlight and the strategy line', () => {
    const quick = applyPreset(form({}), 'quick');
    expect([largeModeActive(quick), quickStartActive(quick)]).toEqual([true, true]);
    expect(strategyParts(quick)).toEqual(['Partial clone', 'Depth 1', 'Submodules']);
    const large = applyPreset(quick, 'large');
    expect([large.shallow, largeModeActive(large), quickStartActive(large)]).toEqual([false, true, false]);
    expect(largeModeActive({ ...large, partialFilter: 'blob:none ' })).toBe(true);
    expect(largeModeActive({ ...large, partialFilter: 'blob:limit=1k' })).toBe(false);
    expect(strategyParts(applyPreset({ ...quick, sparse: true, recurseSubmodules: false }, 'full'))).toEqual(['Standard clone', 'Sparse checkout']);
  });
});

describe('saved-account readiness', () => {
  const ready: VaultReadiness = { status: 'ready', available: true };
  const input = (url: string, extra: Partial<Parameters<typeof cloneReadiness>[0]> = {}) => {
    const source = cloneSource(url);
    const vault = extra.vault ?? ready;
    return cloneReadiness({
      url,
      source,
      bridge: true,
      vault,
      vaultSummary: describeVaultReadiness(extra.bridge ?? true, vault),
      credentialsLoading: false,
      accounts: [],
      ...extra,
    });
  };

  it.each([
    ['blank URL', input(''), 'Paste repository URL'],
    ['not a URL', input('whatever'), 'Host not recognized'],
    ['no bridge', input('https://github.com/a/b', { bridge: false }), 'Desktop bridge required'],
    ['vault loading', input('https://github.com/a/b', { vault: { status: 'loading', available: false } }), 'Checking vault'],
    [
      'vault unavailable',
      input('https://github.com/a/b', { vault: { status: 'error', available: false, message: 'Vault readiness check failed: dbus' } }),
      'Vault unavailable',
    ],
    ['accounts loading', input('https://github.com/a/b', { credentialsLoading: true }), 'Checking saved accounts'],
    ['no account over SSH', input('git@github.com:a/b.git'), 'Needs saved account'],
    ['one account', input('https://github.com/a/b', { accounts: [account('work')] }), 'Saved account ready'],
    ['two accounts', input('https://github.com/a/b', { accounts: [account('work'), account('home')] }), 'Multiple saved accounts'],
  ])('%s: %s', (_case, readiness, label) => {
    expect(readiness.label).toBe(label);
  });

  it('names SSH agents for SSH and credential helpers for HTTPS', () => {
    expect(input('git@github.com:a/b.git').reason).toContain('SSH clone can still succeed');
    expect(input('https://github.com/a/b').reason).toContain('HTTPS clone can still succeed');
  });

  it('matches accounts on the exact normalised host, sorted by label', () => {
    const list = [account('zed'), account('Alpha'), account('other', 'github.com.evil.test'), account('gl', 'gitlab.com', 'gitlab', 'GitLab')];
    expect(matchingAccounts(list, 'github.com').map((entry) => entry.accountLabel)).toEqual(['Alpha', 'zed']);
  });

  it.each([
    ['', account('w'), false, 'Paste repository URL'],
    ['https://github.com/a/b', undefined, false, 'Saved account required'],
    ['https://github.com/a/b', account('w'), true, 'Remote preflight ready'],
    ['https://gitlab.example.com/a/b', account('w', 'gitlab.example.com', 'gitlab', 'GitLab'), false, 'Preflight unavailable'],
    ['https://github.com/only-owner', account('w'), false, 'Preflight unavailable'],
    ['https://gitlab.com/a/b', account('w', 'github.com'), false, 'Preflight unavailable'],
  ])('preflight for %j: %s', (url, chosen, canAnalyze, label) => {
    const availability = preflightAvailability(url, cloneSource(url), chosen);
    expect([availability.canAnalyze, availability.label]).toEqual([canAnalyze, label]);
  });
});

describe('size preflight', () => {
  it.each([
    [undefined, 'unknown'],
    [0, 'normal'],
    [262_143_999, 'normal'],
    [262_144_000, 'large'],
    [1_073_741_823, 'large'],
    [1_073_741_824, 'very-large'],
  ])('%s bytes is %s', (size, recommendation) => {
    expect(sizeRecommendation(size)).toBe(recommendation);
  });

  const github = account('work');
  const target = () => forgeRepoMetadataTarget('https://github.com/acme/tool', 'github')!;
  const run = (fetcher: typeof fetch, trust: unknown = {}, reveal = async () => ' tok-123 ') => {
    const order: string[] = [];
    const deps = {
      account: github,
      target: target(),
      readTrust: async () => normalizeTrust(trust),
      reveal: vi.fn(async () => {
        order.push('reveal');
        return reveal();
      }),
      clearSecret: vi.fn(() => order.push('clear')),
      fetcher: vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
        order.push('fetch');
        return fetcher(input, init);
      }) as unknown as typeof fetch,
      timeoutMs: 50,
    };
    return { deps, order, result: runSizePreflight(deps) };
  };

  it('reads GitHub KiB as bytes, clears the token before the request, and keeps it out of the result', async () => {
    const { deps, order, result } = run(async () => new Response(JSON.stringify({ size: 300000 }), { status: 200 }));
    const state = await result;
    expect(state).toMatchObject({
      status: 'success',
      result: { sizeBytes: 300000 * 1024, sizeLabel: '293 MB', recommendation: 'large', repoPath: 'acme/tool' },
    });
    expect(order).toEqual(['reveal', 'clear', 'fetch']);
    const [url, init] = (deps.fetcher as unknown as ReturnType<typeof vi.fn>).mock.calls[0];
    expect(url).toBe('https://api.github.com/repos/acme/tool');
    expect(init).toMatchObject({ credentials: 'omit', redirect: 'error', headers: { Authorization: 'Bearer tok-123' } });
    expect(JSON.stringify(state)).not.toContain('tok-123');
  });

  it.each([
    [
      'a 404',
      async () => new Response('{}', { status: 404, statusText: 'Not Found' }),
      'Could not estimate remote size. GitHub returned 404 Not Found. Clone can still continue.',
    ],
    [
      'a 500 without text',
      async () => new Response('{}', { status: 500 }),
      'Could not estimate remote size. GitHub returned 500 Error. Clone can still continue.',
    ],
    [
      'no answer',
      (_input: unknown, init?: RequestInit) =>
        new Promise<Response>((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
      TIMED_OUT_MESSAGE,
    ],
  ])('%s gives an error the card shows', async (_case, fetcher, message) => {
    expect(await run(fetcher as typeof fetch).result).toEqual({ status: 'error', message });
  });

  it('refuses a blank token without sending anything', async () => {
    const { deps, order, result } = run(
      async () => new Response('{}'),
      {},
      async () => '  ',
    );
    expect(await result).toEqual({
      status: 'error',
      message: 'Could not estimate remote size. The saved forge account did not return a usable token. Clone can still continue.',
    });
    expect(order).toEqual(['reveal', 'clear']);
    expect(deps.fetcher).not.toHaveBeenCalled();
  });

  it.each([
    ['a pin on the API host', { pinned_certs: [{ host: 'api.github.com', port: 443, sha256: 'A'.repeat(64) }] }, 'pin the certificate of api.github.com'],
    ['the system CA store off', { use_system_ca: false }, 'turn off the system certificate store'],
  ])('%s: unavailable, nothing revealed or sent', async (_case, trust, reason) => {
    const { deps, result } = run(async () => new Response('{}'), trust);
    const state = await result;
    expect(state.status).toBe('unavailable');
    expect(state.status === 'unavailable' && state.reason).toContain(reason);
    expect(deps.reveal).not.toHaveBeenCalled();
    expect(deps.fetcher).not.toHaveBeenCalled();
  });

  it('still runs with a pin on another host', async () => {
    const { result } = run(async () => new Response(JSON.stringify({ size: 0 }), { status: 200 }), {
      pinned_certs: [{ host: 'github.com', port: 443, sha256: 'A'.repeat(64) }],
    });
    expect(await result).toMatchObject({ status: 'success', result: { sizeLabel: 'Unknown', recommendation: 'normal' } });
  });
});

describe('clone weight plan line', () => {
  it.each([
    ['defaults', {}, 'full'],
    ['partial with another filter', { partial: true, partialFilter: 'tree:0' }, 'partial'],
    ['large mode', { partial: true, partialFilter: 'blob:none' }, 'partial'],
    ['large mode with depth 1', { partial: true, partialFilter: ' blob:none ', shallow: true, depth: ' 1 ' }, 'shallow'],
    ['depth 1 without large mode', { shallow: true, depth: '1' }, 'full'],
    ['large mode with depth 2', { partial: true, partialFilter: 'blob:none', shallow: true, depth: '2' }, 'partial'],
  ])('%s', (_name, patch, expected) => {
    expect(planLine({ ...CLONE_DEFAULTS, ...patch })).toBe(expected);
  });
});
