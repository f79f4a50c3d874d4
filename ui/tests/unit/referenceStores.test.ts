import { beforeEach, describe, expect, it } from 'vitest';
import { CommandError } from '../../src/bridge/bridge';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import type { RefreshFlags } from '../../src/shared/refresh/scheduler';
import { mapTagRecord } from '../../src/session/refs/referenceRecords';
import { createReferenceModule, type ReferenceModuleOptions } from '../../src/session/refs/referenceStores';
import { createStashModule, staleStashMessage } from '../../src/session/refs/stashStore';
import { createWorktreeModule, WORKTREE_MESSAGES } from '../../src/session/refs/worktreeStore';
import { lookupBranch, type Call } from '../../src/session/refs/branchPages';
import { branchPageCore, type CoreBranch } from './branchPageCore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

let bridge: FakeBridge;
let log: string[];

function options(extra: Partial<ReferenceModuleOptions> = {}): ReferenceModuleOptions {
  return {
    scheduler: {
      requestRepoRefresh: async (repoId: string, flags: RefreshFlags) => {
        log.push(
          `refresh ${repoId} ${Object.keys(flags)
            .filter((flag) => flags[flag as keyof RefreshFlags])
            .sort()
            .join(',')}`,
        );
      },
    },
    head: { head: () => 'refs/heads/main' },
    ...extra,
  };
}

const commands = () => bridge.calls.map((call) => call.name);
const deferred = () => {
  let resolve!: () => void;
  const promise = new Promise<void>((res) => (resolve = res));
  return { promise, resolve };
};

beforeEach(() => {
  bridge = installFakeBridge();
  log = [];
  useRecoveryDialog.getState().close();
});

describe('tag records', () => {
  it.each([
    [
      { name: ' v1 ', full_ref: 'refs/tags/v1', kind: 'ANNOTATED', target_object_type: 'Commit' },
      { name: 'v1', fullRef: 'refs/tags/v1', kind: 'annotated', targetObjectType: 'commit' },
    ],
    [{ full_ref: 'refs/tags/release"x' }, { name: 'release"x', fullRef: 'refs/tags/release"x', kind: 'lightweight' }],
    [
      { fullRef: 'v2', kind: 'weird', target_object_type: 'thing', target: ' ' },
      { name: 'v2', fullRef: 'refs/tags/v2', kind: 'lightweight', targetObjectType: 'unknown' },
    ],
    [
      { name: 'v3', target_is_commit: false },
      { name: 'v3', fullRef: 'refs/tags/v3', targetIsCommit: false },
    ],
  ])('maps %o', (raw, expected) => {
    expect(mapTagRecord(raw)).toMatchObject(expected);
  });

  it.each([[{}], [{ name: '  ' }], [{ full_ref: 'refs/tags/' }], [null]])('drops %o', (raw) => {
    expect(mapTagRecord(raw)).toBeUndefined();
  });
});

describe('branch actions', () => {
  it.each([
    { error: new CommandError('Internal', "error: the branch 'topic' is not fully merged", 'NOT_MERGED'), offered: true },
    { error: new CommandError('Internal', "error: branch 'topic' not found", null), offered: false },
  ])('offers a force delete only for "not fully merged": $error', async ({ error, offered }) => {
    const { useBranches } = createReferenceModule(options());
    bridge.reply('rpc_repo_delete_branch', (args) => {
      if (!args.force) throw error;
      return null;
    });
    const failure = await useBranches
      .getState()
      .remove('r', 'topic')
      .catch((caught) => caught);
    expect(isActionHandled(failure)).toBe(true);
    const force = useRecoveryDialog.getState().spec?.actions?.find((action) => action.id === 'force-delete-branch');
    expect(!!force).toBe(offered);
    if (force) {
      await force.run();
      expect(bridge.calls.at(-1)).toEqual({ name: 'rpc_repo_delete_branch', args: { repoId: 'r', name: 'topic', force: true } });
      expect(log).toEqual(['refresh r branches,history,status']);
    }
  });

  it('creating with checkout after checks the new branch out and requests no refresh itself', async () => {
    const checkedOut: string[] = [];
    const { useBranches } = createReferenceModule(options({ checkout: async (_repoId, ref) => void checkedOut.push(ref) }));
    bridge.reply('rpc_repo_create_branch', () => null);
    await useBranches.getState().create('r', 'feature/x', 'main', true);
    expect([checkedOut, log]).toEqual([['refs/heads/feature/x'], []]);
    await useBranches.getState().create('r', 'other');
    expect(bridge.calls.at(-1)?.args).toEqual({ repoId: 'r', name: 'other', startPoint: '' });
    expect(log).toEqual(['refresh r branches,history']);
  });

  it('a missing bridge becomes one notice, not a recovery dialog', async () => {
    const { useTags } = createReferenceModule(options());
    delete window.__OSTREL_BRIDGE__;
    const failure = await useTags
      .getState()
      .create('r', 'v1', 'HEAD')
      .catch((caught) => caught);
    expect(isActionHandled(failure)).toBe(true);
    expect(useRecoveryDialog.getState().isOpen).toBe(false);
  });

  it('keeps a bounded set of 3,000 branches: the first page, the checked-out branch past it and what it tracks', async () => {
    const locals: CoreBranch[] = Array.from({ length: 3000 }, (_, i) => ({ full_ref: `refs/heads/b-${String(i).padStart(4, '0')}` }));
    locals[2500] = { full_ref: 'refs/heads/b-2500', is_active: true, upstream_ref: 'refs/remotes/origin/b-2500' };
    const remotes: CoreBranch[] = Array.from({ length: 2000 }, (_, i) => ({ full_ref: `refs/remotes/origin/b-${String(i + 1000).padStart(4, '0')}` }));
    remotes.push({ full_ref: 'refs/remotes/origin/HEAD' });
    const core = branchPageCore([...locals, ...remotes]);
    bridge.reply('rpc_repo_list_branch_page', core.answer);
    const { useBranches } = createReferenceModule(options({ head: { head: () => 'refs/heads/b-2500' } }));
    await useBranches.getState().load('r');
    const state = useBranches.getState();
    expect(state.localDetails).toHaveLength(1001);
    expect(state.localDetails.filter((detail) => detail.isActive).map((detail) => detail.fullRef)).toEqual(['refs/heads/b-2500']);
    expect(state.remote).toEqual(['refs/remotes/origin/b-2500']);
    expect([state.localTotal, state.remoteTotal, state.remoteDetails[0].shortName]).toEqual([3000, 2001, 'origin/b-2500']);
    expect(commands().every((name) => name === 'rpc_repo_list_branch_page')).toBe(true);
    expect(core.served.entries).toBeLessThan(1100);
    const before = state.generation;
    await useBranches.getState().load('r');
    expect(useBranches.getState().generation).toBeGreaterThan(before);
  });
});

describe('branches read by name', () => {
  const core = branchPageCore([
    // Names holding "refs/heads/foo" that sort before it fill the first page and a half.
    ...Array.from({ length: 1500 }, (_, i) => ({ full_ref: `refs/heads/a-${i}/refs/heads/foo` })),
    ...Array.from({ length: 1500 }, (_, i) => ({ full_ref: `refs/heads/foo-${i}` })),
    { full_ref: 'refs/heads/foo' },
    { full_ref: 'refs/heads/zz/refs/heads/foo' },
    { full_ref: 'refs/remotes/origin/foo', tracked_by: ['refs/heads/foo'] },
  ]);
  const call = (async (command: string, args: Record<string, unknown>) => {
    expect(command).toBe('rpc_repo_list_branch_page');
    return core.answer(args);
  }) as Call;

  it.each([
    ['refs/heads/foo', 'refs/heads/foo'],
    ['refs/heads/foo-1499', 'refs/heads/foo-1499'],
    ['refs/remotes/origin/foo', 'refs/remotes/origin/foo'],
    ['refs/heads/fo', undefined],
    ['refs/heads/foo-15000', undefined],
    ['refs/tags/foo', undefined],
  ])('%s', async (ref, expected) => {
    expect((await lookupBranch(call, 'r', ref))?.fullRef).toBe(expected);
  });
});

describe('stash actions by position', () => {
  let list: Array<{ id: string; message: string }>;
  beforeEach(() => {
    list = [
      { id: 's0', message: 'first' },
      { id: 's1', message: 'second' },
    ];
    bridge.reply('rpc_repo_list_stashes', () => list);
  });

  it('refuses when the position now holds another stash, and reloads the list', async () => {
    const { useStashes } = createStashModule(options());
    await useStashes.getState().load('r');
    list = [{ id: 'outside', message: 'made meanwhile' }, ...list];
    await expect(useStashes.getState().apply('r', 1)).rejects.toThrow(staleStashMessage(1));
    // The chosen stash is named by id too, as a view holding an older list does.
    for (const action of ['pop', 'drop'] as const) {
      await expect(useStashes.getState()[action]('r', 1, 's1')).rejects.toThrow(staleStashMessage(1));
    }
    expect(commands().filter((name) => name !== 'rpc_repo_list_stashes')).toEqual([]);
    expect(useStashes.getState().stashes.map((stash) => stash.id)).toEqual(['outside', 's0', 's1']);
  });

  it('runs the command when the position still holds the chosen stash', async () => {
    const { useStashes } = createStashModule(options());
    bridge.reply('rpc_repo_stash_branch', () => null);
    await useStashes.getState().branchFromStash('r', 1, 'rescued', 's1');
    expect(bridge.calls.at(-1)).toEqual({ name: 'rpc_repo_stash_branch', args: { repoId: 'r', index: 1, name: 'rescued' } });
    expect(log).toEqual(['refresh r branches,history,stashes,status,sync']);
  });

  it('a pop stopping in conflicts refreshes status before the conflict recovery opens', async () => {
    const { useStashes } = createStashModule(options());
    bridge.reply('rpc_repo_stash_pop', () => {
      throw new CommandError('Internal', 'CONFLICT (content): Merge conflict in a.txt', 'CONFLICT');
    });
    const seen: boolean[] = [];
    const failure = await useStashes
      .getState()
      .pop('r', 0, 's0')
      .catch((caught) => {
        seen.push(useRecoveryDialog.getState().isOpen);
        return caught;
      });
    expect(isActionHandled(failure)).toBe(true);
    expect(log).toEqual(['refresh r status']);
    expect(useRecoveryDialog.getState().spec?.actions?.map((action) => action.id)).toContain('show-conflicts');
    expect(seen).toEqual([true]);
  });
});

describe('worktree operations', () => {
  it.each([
    { name: 'no repository', repo: null, input: { path: '/w' }, message: WORKTREE_MESSAGES.createWithoutRepo },
    { name: 'empty path', repo: 'r', input: { path: '   ' }, message: WORKTREE_MESSAGES.pathRequired },
    {
      name: 'detach with a new branch',
      repo: 'r',
      input: { path: '/w', createBranch: true, detach: true, branch: 'b' },
      message: WORKTREE_MESSAGES.detachAndCreate,
    },
  ])('refuses $name without a command', async ({ repo, input, message }) => {
    const { useWorktrees } = createWorktreeModule(options());
    useWorktrees.setState({ repoId: repo });
    await expect(useWorktrees.getState().create(input)).rejects.toThrow(message);
    expect(bridge.calls).toEqual([]);
  });

  it('joins an identical create in flight and refuses a delete meanwhile', async () => {
    const { useWorktrees } = createWorktreeModule(options());
    useWorktrees.setState({ repoId: 'r' });
    const gate = deferred();
    bridge.reply('rpc_worktree_create', () => gate.promise.then(() => null));
    const first = useWorktrees.getState().create({ path: ' /w ', branch: 'b', createBranch: true });
    const second = useWorktrees.getState().create({ path: '/w', branch: 'b', createBranch: true });
    expect(second).toBe(first);
    expect(useWorktrees.getState().actionInFlight).toBe('create');
    await expect(useWorktrees.getState().remove('/w')).rejects.toThrow(WORKTREE_MESSAGES.createInFlight);
    gate.resolve();
    await first;
    expect(commands()).toEqual(['rpc_worktree_create']);
    expect(log).toEqual(['refresh r branches,history,worktrees']);
    expect(useWorktrees.getState().actionInFlight).toBeNull();
  });
});
