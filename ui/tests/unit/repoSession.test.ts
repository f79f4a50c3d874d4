import { beforeEach, describe, expect, it } from 'vitest';
import { CommandError } from '../../src/bridge/bridge';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { createRepoSession, PATH_REQUIRED_MESSAGE } from '../../src/session/repoSession';
import type { SessionParticipants } from '../../src/session/sessionTypes';
import { editedUrls } from '../../src/session/sessionRemotes';
import { inertOperationParts } from './sessionFakes';

let log: string[];
let heads: Array<(head: string) => void>;

function participants(): SessionParticipants {
  return {
    subscribeStatus: async (repoId, onHead) => void (log.push(`status ${repoId}`), heads.push(onHead)),
    subscribeHistory: async (repoId, revision) => void log.push(`history ${repoId} ${revision}`),
    historyFingerprintTaken: async (repoId) => void log.push(`fingerprint ${repoId}`),
    rememberHistoryRepoPath: (repoId, path) => void log.push(`remember ${repoId} ${path}`),
    initialHistoryRevision: () => 'ALL',
    loadRepositoryStores: (repoId) => [Promise.resolve(log.push(`load ${repoId}`))],
    clearRepositoryStores: async () => void log.push('clear stores'),
    resetViewState: () => void log.push('reset view'),
    requestRefresh: async (repoId) => void log.push(`refresh ${repoId}`),
    rememberCheckpoint: () => {},
    afterInit: (path) => void log.push(`after init ${path}`),
    closeTabOf: (path) => void log.push(`close tab ${path}`),
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setUp(reply: (command: string, args: Record<string, unknown>) => unknown) {
  const calls: string[] = [];
  const session = createRepoSession({
    call: async <T>(command: string, args: Record<string, unknown>) => {
      if (command !== 'rpc_get_latest_rebase_checkpoint') calls.push(`${command} ${JSON.stringify(args)}`);
      return (await reply(command, args)) as T;
    },
    participants: participants(),
    operations: inertOperationParts(),
  });
  return { ...session, calls };
}

beforeEach(() => {
  log = [];
  heads = [];
  useRecoveryDialog.getState().close();
});

describe('repository session', () => {
  it('opens, subscribes both streams, then loads the stores once the reference fingerprint is read', async () => {
    const { useRepo } = setUp((command) =>
      command === 'rpc_repo_open' ? { repo_id: 'id1', head: 'refs/heads/main', remotes: [{ name: 'origin', urls: ['u'] }] } : null,
    );
    await useRepo.getState().open('  /w/repo  ');
    await settle();
    expect(useRepo.getState()).toMatchObject({
      repoId: 'id1',
      path: '/w/repo',
      head: 'refs/heads/main',
      remotes: [{ name: 'origin', urls: ['u'] }],
      lastError: null,
    });
    expect(log).toEqual(['reset view', 'remember id1 /w/repo', 'status id1', 'history id1 ALL', 'fingerprint id1', 'load id1']);
    heads[0]('refs/heads/other');
    heads[0]('refs/heads/other');
    expect(log.filter((line) => line.startsWith('refresh'))).toEqual(['refresh id1']);
  });

  it('the same repository spelled differently only updates the path text', async () => {
    const { useRepo, calls } = setUp(() => ({ repo_id: 'id1' }));
    await useRepo.getState().open('C:\\Work\\Repo');
    await useRepo.getState().open('c:/work/repo/');
    expect(calls).toHaveLength(1);
    expect(useRepo.getState().path).toBe('c:/work/repo/');
  });

  it('an open overtaken by another changes nothing afterwards', async () => {
    const slow = deferred<unknown>();
    const { useRepo } = setUp((_command, args) => (args.path === '/slow' ? slow.promise : { repo_id: 'fast' }));
    const first = useRepo.getState().open('/slow');
    await useRepo.getState().open('/fast');
    slow.resolve({ repo_id: 'slow' });
    await first;
    expect(useRepo.getState()).toMatchObject({ repoId: 'fast', path: '/fast' });
    expect(log.filter((line) => line.startsWith('status'))).toEqual(['status fast']);
  });

  it('a reply without an id leaves a path and cleared stores', async () => {
    const { useRepo } = setUp(() => ({ head: 'x' }));
    await useRepo.getState().open('/w/odd');
    expect(useRepo.getState()).toMatchObject({ repoId: null, path: '/w/odd', remotes: [] });
    expect(log).toContain('clear stores');
  });

  it('an empty path is refused without a command', async () => {
    const { useRepo, calls } = setUp(() => null);
    await useRepo.getState().open('   ');
    await useRepo.getState().init('');
    expect([calls, useRepo.getState().lastError]).toEqual([[], PATH_REQUIRED_MESSAGE]);
  });

  it('a folder that is not a repository offers to initialise it, and the init opens it', async () => {
    let initialised = false;
    const { useRepo, calls } = setUp((command) => {
      if (command === 'rpc_repo_init') return ((initialised = true), { repo_id: 'new', head: 'refs/heads/main' });
      if (!initialised) throw new CommandError('Internal', 'GIT.REPO.OPEN_FAILED: could not find repository at /w/plain', 'NOT_A_REPOSITORY');
      return { repo_id: 'new' };
    });
    const failure = await useRepo
      .getState()
      .open('/w/plain')
      .catch((caught) => caught);
    expect(isActionHandled(failure)).toBe(true);
    const offer = useRecoveryDialog.getState().spec?.actions?.[0];
    expect(offer?.label).toBe('Initialize repository here');
    await offer!.run();
    expect(calls.map((call) => call.split(' ')[0])).toEqual(['rpc_repo_open', 'rpc_repo_init', 'rpc_repo_open']);
    expect(useRepo.getState()).toMatchObject({ repoId: 'new', head: 'refs/heads/main' });
    expect(log).toContain('after init /w/plain');
  });

  it('re-activating a cached tab reuses its head and remotes without opening again', async () => {
    const { useRepo, calls } = setUp((_command, args) => ({ repo_id: `id:${args.path}`, head: 'refs/heads/main', remotes: [{ name: 'origin', urls: ['a'] }] }));
    await useRepo.getState().open('/a');
    await useRepo.getState().open('/b');
    await useRepo.getState().activateCachedSession('id:/a', '/a/');
    expect(calls).toHaveLength(2);
    expect(useRepo.getState()).toMatchObject({ repoId: 'id:/a', head: 'refs/heads/main', remotes: [{ name: 'origin', urls: ['a'] }] });
  });

  it('keeps the remote list in step with the remote manager', () => {
    const { useRepo } = setUp(() => null);
    const remotes = useRepo.getState();
    remotes.addRemote({ name: 'origin', urls: ['f'] });
    remotes.addRemote({ name: 'origin', urls: ['dup'] });
    remotes.updateRemoteUrl('origin', 'p', { pushUrl: true });
    remotes.updateRemoteUrl('origin', 'f2');
    const afterFetch = useRepo.getState().remotes[0].urls;
    remotes.updateRemoteUrl('origin', 'f2', { pushUrl: true });
    expect([afterFetch, useRepo.getState().remotes]).toEqual([['f2', 'p'], [{ name: 'origin', urls: ['f2'] }]]);
  });
});

describe("a remote's URLs after an edit", () => {
  it.each([
    ['a new fetch URL keeps the push URL', ['f', 'p'], 'f2', {}, ['f2', 'p']],
    ['a fetch URL equal to the push URL folds them', ['f', 'p'], 'p', {}, ['p']],
    ['a first fetch URL', [], 'f', {}, ['f']],
    ['a separate push URL', ['f'], 'p', { pushUrl: true }, ['f', 'p']],
    ['a push URL equal to the fetch URL drops the separate one', ['f', 'p'], 'f', { pushUrl: true }, ['f']],
    ['an empty push URL drops it', ['f', 'p'], '', { pushUrl: true }, ['f']],
    ['clearing the push URL', ['f', 'p'], 'x', { clearPushUrl: true }, ['f']],
    ['a push URL without a fetch URL', [], 'p', { pushUrl: true }, ['p']],
  ])('%s', (_name, urls, url, edit, expected) => {
    expect(editedUrls(urls, url, edit)).toEqual(expected);
  });
});
