import { beforeEach, describe, expect, it } from 'vitest';
import { createConflictWorkspaceRegistry } from '../../src/shared/recovery/conflictWorkspace';
import { mapStatusChangeRecord, displayedChangeKind } from '../../src/session/status/changeRecords';
import { createStatusModule, type StatusModule } from '../../src/session/status/statusStore';
import { acceptedSeq } from '../../src/session/status/statusFeed';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

interface Rec {
  path: string;
  staged?: boolean;
  change?: number;
  conflicted?: boolean;
}

const message = (repoId: string, seq: unknown, changes: Rec[], extra: Record<string, unknown> = {}) => ({
  repoId,
  seq,
  headRef: 'refs/heads/main',
  changes: changes.map((c) => ({ change: 2, staged: false, ...c })),
  ...extra,
});

/** The list as "path:s" (staged) or "path:u" (unstaged), in order. */
const shown = (module: StatusModule) => module.useStatus.getState().changes.map((record) => `${record.path}:${record.staged ? 's' : 'u'}`);

let bridge: FakeBridge;
let snapshot: Record<string, Rec[]>;
let snapshotSeq: number;

function setUp(options: { cacheLimit?: number } = {}) {
  bridge = installFakeBridge();
  snapshot = {};
  snapshotSeq = 1;
  bridge.reply('subscribe_status', () => null);
  bridge.reply('rpc_repo_get_status', (args) => message(String(args.repoId), snapshotSeq, snapshot[String(args.repoId)] ?? []));
  return createStatusModule({ conflicts: createConflictWorkspaceRegistry(), ...options });
}

async function open(module: StatusModule, repoId: string) {
  await module.useStatus.getState().subscribe(repoId);
  await settle();
}

describe('change records', () => {
  it.each([
    [
      { path: '.\\src\\a.ts', change: 1 },
      { path: 'src/a.ts', change: 1 },
    ],
    [
      { path: '././/lib/b', change: 9 },
      { path: 'lib/b', change: 9 },
    ],
    [
      { path: '/x', fromPath: '.\\old\\x' },
      { path: 'x', change: 0, fromPath: 'old/x' },
    ],
    [{}, { path: '', change: 0, staged: false, fromPath: null }],
  ])('maps %o', (raw, expected) => {
    expect(mapStatusChangeRecord(raw)).toMatchObject(expected);
  });

  it('shows unknown change values as modified', () => {
    expect([0, 1, 2, 3, 4, 7].map((change) => displayedChangeKind(mapStatusChangeRecord({ change })))).toEqual([2, 1, 2, 3, 4, 2]);
  });
});

describe('status messages', () => {
  let module: StatusModule;
  beforeEach(async () => {
    module = setUp();
    await open(module, 'r');
  });

  it.each([
    {
      name: 'a full message replaces the list; replace absent means full',
      messages: [message('r', 2, [{ path: 'a' }, { path: 'b' }]), message('r', 3, [{ path: 'c' }])],
      expected: ['c:u'],
    },
    {
      name: 'a difference replaces named paths in place and appends new ones in arrival order',
      messages: [
        message('r', 2, [{ path: 'a' }, { path: 'b' }, { path: 'c' }]),
        message('r', 3, [{ path: 'z' }, { path: 'b', staged: true }, { path: 'b' }, { path: 'y' }], { replace: false }),
      ],
      expected: ['a:u', 'b:s', 'b:u', 'c:u', 'z:u', 'y:u'],
    },
    {
      name: 'a removed path that the difference also carries keeps the new record',
      messages: [message('r', 2, [{ path: 'a' }, { path: 'b' }]), message('r', 3, [{ path: 'a', staged: true }], { replace: false, removedPaths: ['a', 'b'] })],
      expected: ['a:s'],
    },
    {
      name: 'an equal sequence is dropped, except 1',
      messages: [message('r', 2, [{ path: 'a' }]), message('r', 2, [{ path: 'b' }])],
      expected: ['a:u'],
    },
    {
      name: 'a lower sequence is dropped',
      messages: [message('r', 5, [{ path: 'a' }]), message('r', 4, [{ path: 'b' }])],
      expected: ['a:u'],
    },
    {
      name: 'sequence 1 repeated is taken',
      messages: [message('r', 1, [{ path: 'a' }]), message('r', 1, [{ path: 'b' }])],
      expected: ['b:u'],
    },
    {
      name: 'non-numeric sequences and other repositories are dropped',
      messages: [message('r', 2, [{ path: 'a' }]), message('r', '9', [{ path: 'b' }]), message('other', 9, [{ path: 'c' }]), message('r', null, [])],
      expected: ['a:u'],
    },
  ])('$name', ({ messages, expected }) => {
    for (const payload of messages) bridge.emit('status:update', payload);
    expect(shown(module)).toEqual(expected);
  });

  it('keeps the derived lists, counts and a surviving selection', () => {
    bridge.emit('status:update', message('r', 2, [{ path: 'a', staged: true }, { path: 'a' }, { path: 'b' }]));
    module.useStatus.getState().select('a', true);
    bridge.emit('status:update', message('r', 3, [{ path: 'a' }, { path: 'b', staged: true }]));
    const state = module.useStatus.getState();
    expect([state.changeCount, state.stagedCount, state.unstagedCount]).toEqual([2, 1, 1]);
    expect(state.changesByPath.get('a')?.length).toBe(1);
    expect([state.selectedPath, state.selectedStaged]).toEqual(['a', null]);
  });

  it('shows a stream error and keeps the list', () => {
    bridge.emit('status:update', message('r', 2, [{ path: 'a' }]));
    bridge.emit('status:error', { code: 'Internal', message: 'GIT.STATUS.FAILED: broken', reason: null });
    expect(module.useStatus.getState().error).toBe('GIT.STATUS.FAILED: broken');
    expect(shown(module)).toEqual(['a:u']);
  });

  it('hands conflicts to the merge workspace and tells it once they are gone', () => {
    const registry = createConflictWorkspaceRegistry();
    const handed: Array<[string, string[]]> = [];
    registry.register({ syncConflicts: (id, list) => handed.push([id, list.map((c) => c.path)]), focus: () => {}, reset: () => {} });
    const withWorkspace = createStatusModule({ conflicts: registry });
    return (async () => {
      await open(withWorkspace, 'r');
      bridge.emit('status:update', message('r', 2, [{ path: 'x', conflicted: true }, { path: 'y' }]));
      bridge.emit('status:update', message('r', 3, [{ path: 'y' }]));
      bridge.emit('status:update', message('r', 4, [{ path: 'z' }]));
      expect(handed).toEqual([
        ['r', ['x']],
        ['r', []],
      ]);
    })();
  });
});

describe('refresh and subscriptions', () => {
  it('applies a snapshot whatever its sequence, and the stream goes on from its own count', async () => {
    const module = setUp();
    await open(module, 'r');
    bridge.emit('status:update', message('r', 6, [{ path: 'a' }]));
    snapshot.r = [{ path: 'b' }];
    await module.useStatus.getState().refresh();
    expect(shown(module)).toEqual(['b:u']);
    bridge.emit('status:update', message('r', 7, [{ path: 'c' }], { replace: false }));
    expect(shown(module)).toEqual(['b:u', 'c:u']);
  });

  it('reads the snapshot once more when a stream message was taken while it was on its way', async () => {
    const module = setUp();
    await open(module, 'r');
    let reads = 0;
    bridge.reply('rpc_repo_get_status', () => {
      reads++;
      if (reads === 1) bridge.emit('status:update', message('r', 2, [{ path: 'from-stream' }]));
      return message('r', 1, reads === 1 ? [{ path: 'old' }] : [{ path: 'from-stream' }, { path: 'later' }]);
    });
    await module.useStatus.getState().refresh();
    expect(reads).toBe(2);
    expect(shown(module)).toEqual(['from-stream:u', 'later:u']);
  });

  it('starts each subscription at sequence 0, so a restarted stream is taken after a switch', async () => {
    const module = setUp();
    await open(module, 'a');
    for (let seq = 2; seq <= 9; seq++) bridge.emit('status:update', message('a', seq, [{ path: `a${seq}` }]));
    await open(module, 'b');
    bridge.emit('status:update', message('b', 1, [{ path: 'b1' }]));
    bridge.emit('status:update', message('a', 10, [{ path: 'late' }]));
    expect(shown(module)).toEqual(['b1:u']);

    // Back to a: the cached list shows until the new stream speaks, and the snapshot read after
    // subscribing brings the page and the application to the same list.
    snapshot.a = [];
    let release!: () => void;
    bridge.reply('rpc_repo_get_status', (args) => new Promise((resolve) => (release = () => resolve(message(String(args.repoId), 1, snapshot.a)))));
    await module.useStatus.getState().subscribe('a');
    expect(module.useStatus.getState().seq).toBe(0);
    expect(shown(module)).toEqual(['a9:u']);
    bridge.emit('status:update', message('a', 1, [{ path: 'a-new' }], { replace: false }));
    expect(shown(module)).toEqual(['a9:u', 'a-new:u']);
    release();
    await settle();
    await settle();
    expect(shown(module)).toEqual([]);
  });

  it('re-reads status when the same repository is subscribed again after an error', async () => {
    const module = setUp();
    await open(module, 'r');
    bridge.emit('status:error', { code: 'Unavailable', message: 'stream failed', reason: null });
    snapshot.r = [{ path: 'fixed' }];
    const reads = bridge.calls.filter((call) => call.name === 'rpc_repo_get_status').length;
    await module.useStatus.getState().subscribe('r');
    expect(bridge.calls.filter((call) => call.name === 'subscribe_status')).toHaveLength(1);
    expect(bridge.calls.filter((call) => call.name === 'rpc_repo_get_status')).toHaveLength(reads + 1);
    expect([module.useStatus.getState().error, ...shown(module)]).toEqual([null, 'fixed:u']);
  });

  it('rejects subscribe when the application refuses, and a failed refresh keeps the list', async () => {
    const module = setUp();
    await open(module, 'r');
    bridge.emit('status:update', message('r', 2, [{ path: 'a' }]));
    bridge.reply('rpc_repo_get_status', () => {
      throw 'Service was not ready: down';
    });
    await module.useStatus.getState().refresh();
    expect(module.useStatus.getState().error).toBe('Service was not ready: down');
    expect(shown(module)).toEqual(['a:u']);
    bridge.reply('subscribe_status', () => {
      throw 'Service was not ready: down';
    });
    await expect(module.useStatus.getState().subscribe('other')).rejects.toBe('Service was not ready: down');
  });

  it('keeps eight repositories in the cache and evicts the least recently used', async () => {
    const module = setUp();
    for (let index = 1; index <= 9; index++) {
      const id = `repo${index}`;
      snapshot[id] = [{ path: `${id}.txt` }];
      await open(module, id);
    }
    // Stop the snapshot read so only the cache decides what shows at once.
    bridge.reply('rpc_repo_get_status', () => new Promise(() => {}));
    await module.useStatus.getState().subscribe('repo1');
    expect(shown(module)).toEqual([]);
    await module.useStatus.getState().subscribe('repo2');
    expect(shown(module)).toEqual(['repo2.txt:u']);
  });

  it('clear stops listening and empties the store', async () => {
    const module = setUp();
    await open(module, 'r');
    module.useStatus.getState().clear();
    bridge.emit('status:update', message('r', 5, [{ path: 'a' }]));
    expect(module.useStatus.getState()).toMatchObject({ repoId: null, seq: 0, changes: [] });
  });
});

describe('optimistic overlays', () => {
  let module: StatusModule;
  beforeEach(async () => {
    module = setUp();
    await open(module, 'r');
    bridge.emit('status:update', message('r', 2, [{ path: 'f', staged: true }, { path: 'f' }, { path: 'g' }]));
  });

  it('hides removed paths until the stream stops carrying them', () => {
    module.optimisticallyRemoveStatusPathsForRepo('r', ['./g']);
    expect(shown(module)).toEqual(['f:s', 'f:u']);
    bridge.emit('status:update', message('r', 3, [{ path: 'f', staged: true }, { path: 'f' }, { path: 'g' }]));
    expect(shown(module)).toEqual(['f:s', 'f:u']);
    bridge.emit('status:update', message('r', 4, [{ path: 'f' }]));
    bridge.emit('status:update', message('r', 5, [{ path: 'g' }]));
    expect(shown(module)).toEqual(['g:u']);
  });

  it('with preserveStaged keeps the staged record and hides the unstaged one while the stream carries it', () => {
    module.optimisticallyRemoveStatusPathsForRepo('r', ['f'], { preserveStaged: true });
    expect(shown(module)).toEqual(['f:s', 'g:u']);
    bridge.emit('status:update', message('r', 3, [{ path: 'f', staged: true }, { path: 'f' }, { path: 'g' }]));
    expect(shown(module)).toEqual(['f:s', 'g:u']);
    // A difference that does not name the path keeps the overlay.
    bridge.emit('status:update', message('r', 4, [{ path: 'h' }], { replace: false }));
    bridge.emit('status:update', message('r', 5, [{ path: 'f', staged: true }, { path: 'f' }], { replace: false }));
    expect(shown(module)).toEqual(['f:s', 'g:u', 'h:u']);
    bridge.emit('status:update', message('r', 6, [{ path: 'f', staged: true }]));
    bridge.emit('status:update', message('r', 7, [{ path: 'f', staged: true }, { path: 'f' }]));
    expect(shown(module)).toEqual(['f:s', 'f:u']);
  });

  it('flipping a path with two records shows one record until the stream agrees', () => {
    module.optimisticallySetStatusPathsStagedForRepo('r', ['f', 'g'], true);
    expect(shown(module)).toEqual(['f:s', 'g:s']);
    bridge.emit('status:update', message('r', 3, [{ path: 'f', staged: true }, { path: 'f' }, { path: 'g' }]));
    expect(shown(module)).toEqual(['f:s', 'g:s']);
    bridge.emit(
      'status:update',
      message('r', 4, [
        { path: 'f', staged: true },
        { path: 'g', staged: true },
      ]),
    );
    bridge.emit('status:update', message('r', 5, [{ path: 'f', staged: true }, { path: 'f' }, { path: 'g' }]));
    expect(shown(module)).toEqual(['f:s', 'f:u', 'g:u']);
  });

  it('ignores other repositories and empty path lists', () => {
    module.optimisticallyRemoveStatusPathsForRepo('other', ['f']);
    module.optimisticallyRemoveStatusPathsForRepo('r', []);
    module.optimisticallySetStatusPathsStagedForRepo('other', ['g'], true);
    expect(shown(module)).toEqual(['f:s', 'f:u', 'g:u']);
  });
});

describe('waiting for paths to disappear', () => {
  it.each([
    { name: 'no paths: true without a read', reads: [] as Rec[][], paths: [], preserveStaged: false, expected: true, calls: 0 },
    { name: 'gone on the second read', reads: [[{ path: 'a' }], []], paths: ['./a', 'a'], preserveStaged: false, expected: true, calls: 2 },
    {
      name: 'staged records do not count with preserveStaged',
      reads: [[{ path: 'a', staged: true }]],
      paths: ['a'],
      preserveStaged: true,
      expected: true,
      calls: 1,
    },
    { name: 'attempts run out', reads: [[{ path: 'a' }], [{ path: 'a' }], [{ path: 'a' }]], paths: ['a'], preserveStaged: false, expected: false, calls: 3 },
  ])('$name', async ({ reads, paths, preserveStaged, expected, calls }) => {
    const module = setUp();
    let index = 0;
    bridge.reply('rpc_repo_get_status', () => message('r', 1, reads[Math.min(index++, reads.length - 1)] ?? []));
    const result = await module.waitForStatusPathsToDisappearForRepo('r', paths, { preserveStaged, maxAttempts: 3, delayMs: 0 });
    expect([result, index]).toEqual([expected, calls]);
  });

  it('gives false when a read fails', async () => {
    const module = setUp();
    bridge.reply('rpc_repo_get_status', () => {
      throw 'GIT.REPO.OPEN_FAILED';
    });
    expect(await module.waitForStatusPathsToDisappearForRepo('r', ['a'])).toBe(false);
  });
});

describe('which status messages are taken', () => {
  const shown = { repoId: 'r', seq: 4 };
  it.each([
    ['a newer stream message', { repoId: 'r', seq: 5 }, 'r', false, 5],
    ['an older stream message', { repoId: 'r', seq: 3 }, 'r', false, null],
    ['the same number again', { repoId: 'r', seq: 4 }, 'r', false, null],
    ['another repository', { repoId: 'other', seq: 9 }, 'r', false, null],
    ['a message of a dropped subscription', { repoId: 'r', seq: 9 }, undefined, false, null],
    ['an older snapshot', { repoId: 'r', seq: 2 }, undefined, true, 2],
    ['no number', { repoId: 'r', seq: '5' }, 'r', false, null],
    ['an endless number', { repoId: 'r', seq: Infinity }, 'r', true, null],
  ])('%s', (_name, payload, subscribed, fromRefresh, expected) => {
    expect(acceptedSeq(payload, shown, subscribed, fromRefresh)).toBe(expected);
  });

  it('takes a repeated 1 as the start of a new stream', () => {
    expect(acceptedSeq({ repoId: 'r', seq: 1 }, { repoId: 'r', seq: 1 }, 'r', false)).toBe(1);
    expect(acceptedSeq({ repoId: 'r', seq: 1 }, { repoId: null, seq: 0 }, 'r', false)).toBeNull();
  });
});
