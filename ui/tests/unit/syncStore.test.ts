import { beforeEach, describe, expect, it } from 'vitest';
import { registerShownRepositoryLinks } from '../../src/shared/featureLinks/shownRepository';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { mapBranchDetail, type BranchDetail } from '../../src/session/refs/referenceRecords';
import { remoteNameOfTarget } from '../../src/remote/sync/syncRecovery';
import { pushTarget } from '../../src/remote/sync/pushFailure';
import { countsFromBranches, createSyncModule, useSync as pageSync, type SyncModuleOptions } from '../../src/remote/sync/syncStore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

let bridge: FakeBridge;
let log: string[];
const opened: string[] = [];

function setUp(extra: Partial<SyncModuleOptions> = {}) {
  return createSyncModule({
    scheduler: { requestRepoRefresh: async (repoId) => void log.push(`refresh ${repoId}`) },
    head: { head: () => 'refs/heads/main' },
    branches: () => ({ repoId: null, loading: false, localDetails: [] }),
    status: () => ({ repoId: 'r', refresh: async () => void log.push('status refresh') }),
    hooksEnabled: () => true,
    openSecuritySection: async (section) => void opened.push(section),
    ...extra,
  }).useSync;
}

const actionIds = () => useRecoveryDialog.getState().spec?.actions?.map((action) => action.id) ?? [];

beforeEach(() => {
  bridge = installFakeBridge();
  log = [];
  opened.length = 0;
  useRecoveryDialog.getState().close();
});

describe('ahead and behind', () => {
  it('takes the counts from the active branch without a command when branch details are shown', async () => {
    const useSync = setUp({
      branches: () => ({
        repoId: 'r',
        loading: false,
        localDetails: [mapBranchDetail({ full_ref: 'refs/heads/main', is_active: true, ahead: 3, behind: 1, upstream_ref: 'refs/remotes/origin/main' })],
      }),
    });
    await useSync.getState().load('r');
    expect(bridge.calls).toEqual([]);
    expect(useSync.getState()).toMatchObject({ ahead: 3, behind: 1, upstream: 'refs/remotes/origin/main', loading: false });
  });

  it('asks the application otherwise, and keeps the numbers when that fails', async () => {
    const useSync = setUp();
    bridge.reply('rpc_get_ahead_behind', () => ({ ahead: 2, behind: 5, upstream: 'origin/main' }));
    await useSync.getState().load('r');
    bridge.reply('rpc_get_ahead_behind', () => {
      throw 'no upstream';
    });
    await useSync.getState().load('r');
    expect(useSync.getState()).toMatchObject({ ahead: 2, behind: 5, upstream: 'origin/main', loading: false });
  });
});

// A failure as the application rejects with it.
const gitFailure = (message: string, reason: string | null) => ({ code: 'Internal', message, reason });
const DIVERGED = gitFailure('the remote branch has diverged from local', 'NON_FAST_FORWARD');

describe('network failures', () => {
  it.each([
    {
      name: 'fetch, unreachable host',
      run: 'fetch',
      error: gitFailure('fatal: unable to access: Could not resolve host: example.invalid', 'NETWORK'),
      actions: ['retry-fetch', 'open-security-trust'],
    },
    {
      name: 'fetch, refused credentials',
      run: 'fetch',
      error: gitFailure('fatal: Authentication failed for remote', 'AUTH_FAILED'),
      actions: ['retry-fetch', 'open-security-credentials', 'open-security-trust'],
    },
    { name: 'fetch, other failure', run: 'fetch', error: gitFailure('fatal: bad object', null), actions: [] },
    {
      name: 'push, connection refused',
      run: 'push',
      error: gitFailure('fatal: unable to access: Failed to connect to 127.0.0.1 port 9', 'NETWORK'),
      actions: ['retry-push', 'open-security-trust'],
    },
    { name: 'push diverged with a remote', run: 'push', error: DIVERGED, actions: ['fetch-and-refresh-push'] },
  ])('$name', async ({ run, error, actions }) => {
    const useSync = setUp();
    bridge.reply(run === 'fetch' ? 'rpc_git_fetch' : 'rpc_git_push', () => {
      throw error;
    });
    const operation = run === 'fetch' ? useSync.getState().fetch('r') : useSync.getState().push('r', { remote: 'origin', branch: 'main' });
    const failure = await operation.catch((caught) => caught);
    expect(isActionHandled(failure)).toBe(true);
    expect(actionIds().filter((id) => !['show-conflicts'].includes(id))).toEqual(actions);
    expect(useSync.getState().loading).toBe(false);
  });

  it('a diverged push without any target offers no fetch', async () => {
    const useSync = setUp();
    bridge.reply('rpc_git_push', () => {
      throw DIVERGED;
    });
    await useSync
      .getState()
      .push('r')
      .catch(() => {});
    expect(actionIds()).not.toContain('fetch-and-refresh-push');
  });

  it('the diverged action fetches the named remote, and a retried fetch records the time', async () => {
    const useSync = setUp({ now: () => 1234 });
    bridge.reply('rpc_git_push', () => {
      throw DIVERGED;
    });
    bridge.reply('rpc_git_fetch', () => null);
    await useSync
      .getState()
      .push('r', { remote: 'origin', branch: 'main', force: false })
      .catch(() => {});
    expect(bridge.calls.at(-1)?.args).toEqual({ repoId: 'r', remote: 'origin', branch: 'main', force: false });
    await useRecoveryDialog
      .getState()
      .spec!.actions!.find((action) => action.id === 'fetch-and-refresh-push')!
      .run();
    expect(bridge.calls.at(-1)).toEqual({ name: 'rpc_git_fetch', args: { repoId: 'r', remote: 'origin' } });
    expect(useSync.getState().lastFetch).toBe(1234);
  });

  it('a failed pull refreshes status before the recovery opens', async () => {
    const useSync = setUp();
    bridge.reply('rpc_git_pull', () => {
      log.push(`recovery open: ${useRecoveryDialog.getState().isOpen}`);
      throw gitFailure('error: Your local changes to the following files would be overwritten by merge', 'WOULD_OVERWRITE');
    });
    await useSync
      .getState()
      .pull('r', { rebase: true })
      .catch(() => {});
    expect(bridge.calls[0].args).toEqual({ repoId: 'r', enableHooks: true, rebase: true });
    expect([...log, `recovery open: ${useRecoveryDialog.getState().isOpen}`]).toEqual(['recovery open: false', 'status refresh', 'recovery open: true']);
  });

  describe('a pull blocked by local changes', () => {
    const OVERWRITE = gitFailure('error: Your local changes to the following files would be overwritten by merge:\n\ta.txt', 'WOULD_OVERWRITE');

    function blocked(pullReplies: Array<() => unknown>, extra: Partial<SyncModuleOptions> = {}) {
      const useSync = setUp({
        autoStashEnabled: () => true,
        createStash: async (repoId, message, untracked) => void log.push(`stash ${repoId} "${message}" ${untracked}`),
        discardAllLocalChanges: async (repoId) => {
          log.push(`discard ${repoId}`);
          return { refreshActiveStatus: async () => void log.push('active status refresh') };
        },
        reloadRestorePoint: async () => void log.push('restore point'),
        ...extra,
      });
      useSync.setState({ upstream: 'refs/remotes/origin/main' });
      bridge.reply('rpc_git_pull', () => {
        const next = pullReplies.shift();
        return next ? next() : null;
      });
      return useSync;
    }
    const fail = (failure: unknown) => () => {
      throw failure;
    };
    const action = (id: string) => useRecoveryDialog.getState().spec!.actions!.find((candidate) => candidate.id === id)!;

    it('offers stash or discard, named after the pull and its upstream', async () => {
      const useSync = blocked([fail(OVERWRITE)]);
      const error = await useSync
        .getState()
        .pull('r')
        .catch((thrown) => thrown);
      expect(isActionHandled(error)).toBe(true);
      expect(actionIds()).toEqual(['stash-and-pull', 'discard-and-pull']);
      expect(useRecoveryDialog.getState().spec!.details).toContainEqual({ label: 'Smart Workspaces', value: 'Auto-stash Enabled' });
      await action('stash-and-pull').run();
      expect(log.filter((line) => !line.startsWith('refresh'))).toEqual(['status refresh', 'stash r "Ostrel safety stash before pull origin/main" true']);
      expect(bridge.calls.filter((call) => call.name === 'rpc_git_pull')).toHaveLength(2);
    });

    it('discard and pull with rebase: discards, pulls again, re-reads the restore point, refreshes status', async () => {
      const useSync = blocked([fail(OVERWRITE)]);
      await useSync
        .getState()
        .pull('r', { rebase: true })
        .catch(() => {});
      expect(action('discard-and-pull').label).toBe('Discard and pull with rebase');
      await action('discard-and-pull').run();
      expect(log.filter((line) => !line.startsWith('refresh'))).toEqual(['status refresh', 'discard r', 'restore point', 'active status refresh']);
    });

    it('a second failure opens the plain pull recovery and is thrown handled', async () => {
      const useSync = blocked([fail(OVERWRITE), fail('fatal: refusing to merge unrelated histories')]);
      await useSync
        .getState()
        .pull('r')
        .catch(() => {});
      const error = await action('stash-and-pull')
        .run()
        .catch((thrown) => thrown);
      expect(isActionHandled(error)).toBe(true);
      expect(useRecoveryDialog.getState().spec!.errorMessage).toContain('unrelated histories');
      expect(actionIds()).not.toContain('stash-and-pull');
    });

    it('other pull failures get the plain recovery', async () => {
      const useSync = blocked([fail('fatal: Not possible to fast-forward, aborting.')]);
      await useSync
        .getState()
        .pull('r')
        .catch(() => {});
      expect(actionIds()).not.toContain('stash-and-pull');
    });
  });

  it.each([
    ['refs/remotes/upstream/main', 'upstream'],
    ['origin/feature/x', 'origin'],
    ['origin', 'origin'],
    ['', undefined],
  ])('the remote of %s is %s', (target, remote) => {
    expect(remoteNameOfTarget(target)).toBe(remote);
  });
});

describe("the page's push recovery", () => {
  const GIT_SAYS =
    "To http://127.0.0.1:9/origin.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs to 'http://127.0.0.1:9/origin.git'";
  // How the application hands the git service's failure on.
  const FAILURE = { code: 'Unknown', message: GIT_SAYS, reason: 'NON_FAST_FORWARD' };

  it.each([
    { name: 'on a branch', head: 'refs/heads/main', current: 'main' },
    { name: 'detached', head: null, current: 'Detached HEAD' },
  ])('names the shown head ($name) and shows what git said', async ({ head, current }) => {
    const unregister = registerShownRepositoryLinks({
      shownRepository: () => ({ repoId: 'r', path: '/repo', head }),
      pathKeyOf: (path) => path,
      tabPathOf: () => null,
    });
    bridge.reply('rpc_git_push', () => {
      throw FAILURE;
    });
    try {
      await pageSync
        .getState()
        .push('r', { remote: 'origin', branch: 'main' })
        .catch(() => {});
    } finally {
      unregister();
    }
    const spec = useRecoveryDialog.getState().spec!;
    expect(spec.details).toContainEqual({ label: 'Current ref', value: current });
    expect(spec.details).toContainEqual({ label: 'Git says', value: GIT_SAYS });
    expect(spec.errorMessage).toBe(GIT_SAYS);
    expect(spec.scenario).toBe('diverged');
  });
});

describe('what the sync store decides without the application', () => {
  it.each([
    ['a tag', { tag: 'v1', remote: 'origin', branch: 'main' }, 'origin/main', 'refs/tags/v1'],
    ['a branch of a remote', { remote: 'origin', branch: 'topic' }, 'origin/main', 'origin/topic'],
    ['a remote alone', { remote: 'fork' }, 'origin/main', 'fork'],
    ['the upstream', {}, 'origin/main', 'origin/main'],
    ['nothing known', {}, null, undefined],
  ])('a push of %s is reported under its target', (_name, push, upstream, expected) => {
    expect(pushTarget(push, upstream)).toBe(expected);
  });

  const branch = (fullRef: string, isActive: boolean, extra: Record<string, unknown> = {}) =>
    ({
      fullRef,
      shortName: fullRef,
      isRemote: false,
      isActive,
      isActiveUpstream: false,
      relation: '',
      ahead: 2,
      behind: 1,
      trackedBy: [],
      ...extra,
    }) as BranchDetail;
  it.each([
    [
      'the active branch',
      { repoId: 'r', loading: false, localDetails: [branch('refs/heads/a', true, { upstream: 'origin/a' })] },
      null,
      { ahead: 2, behind: 1, upstream: 'origin/a' },
    ],
    [
      'the head when none is marked active',
      { repoId: 'r', loading: false, localDetails: [branch('refs/heads/b', false)] },
      'refs/heads/b',
      { ahead: 2, behind: 1, upstream: null },
    ],
    ['another repository', { repoId: 'other', loading: false, localDetails: [branch('refs/heads/a', true)] }, null, null],
    ['a list still loading', { repoId: 'r', loading: true, localDetails: [branch('refs/heads/a', true)] }, null, null],
    ['no checked-out branch listed', { repoId: 'r', loading: false, localDetails: [branch('refs/heads/c', false)] }, 'refs/heads/d', null],
  ])('the counts come from %s', (_name, shown, head, expected) => {
    expect(countsFromBranches(shown, 'r', head)).toEqual(expected);
  });
});
