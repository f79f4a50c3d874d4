import { beforeEach, describe, expect, it } from 'vitest';
import { CommandError } from '../../src/bridge/bridge';
import type { RepoActionId } from '../../src/shared/recovery/actions';
import { isActionHandled, markActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { createHistoryOperations, safetyStashName } from '../../src/session/historyOperations';
import type { HistoryOperations, RestorePoint } from '../../src/session/historyOperationTypes';
import { buildCheckoutOverwriteRecovery } from '../../src/session/checkoutOverwriteRecovery';
import { rolledBackText } from '../../src/session/rebaseOperations';
import { discardRound } from '../../src/session/workDroppingOperations';
import { inertOperationParts, type RecordedParts } from './sessionFakes';

// A failed service call as callCommand hands it on.
const gitFailure = (message: string, reason: string | null) => new CommandError('Internal', message, reason);

interface Harness {
  ops: HistoryOperations;
  parts: RecordedParts;
  calls: Array<[string, Record<string, unknown>]>;
  reports: Array<{ action: RepoActionId; target?: string | null; resetMode?: string | null }>;
  state: { repoId: string | null; path: string | null; head: string | null; lastError: string | null; rebaseCheckpoint: RestorePoint | null };
  checkpointReads: number;
}

function setUp(reply: (command: string, args: Record<string, unknown>) => unknown = () => null): Harness {
  const parts = inertOperationParts();
  const h: Harness = {
    parts,
    calls: [],
    reports: [],
    state: { repoId: 'r1', path: '/w/r1', head: 'refs/heads/main', lastError: null, rebaseCheckpoint: null },
    checkpointReads: 0,
    ops: undefined as unknown as HistoryOperations,
  };
  h.ops = createHistoryOperations(
    {
      call: async <T>(command: string, args: Record<string, unknown>) => {
        h.calls.push([command, args]);
        return (await reply(command, args)) as T;
      },
      state: () => h.state,
      update: (patch) => Object.assign(h.state, patch),
      readCheckpoint: async () => {
        h.checkpointReads += 1;
        return { operation: 'rebase', after_commit: 'new' };
      },
      report: (input) => {
        h.reports.push({ action: input.action, target: input.target, resetMode: input.resetMode });
        return markActionHandled(input.error);
      },
      errorText: (error) => String(error),
    },
    parts,
  );
  return h;
}

const HISTORY = 'branches,history,reflog,sync';

beforeEach(() => useRecoveryDialog.getState().close());

describe('history-changing operations', () => {
  const cases: Array<{
    name: string;
    run(ops: HistoryOperations): Promise<unknown>;
    command: string;
    args: Record<string, unknown>;
    refresh: string;
    reads: number;
    failure: { action: RepoActionId; target: string };
  }> = [
    {
      name: 'rebase',
      run: (o) => o.rebaseOnto('origin/main'),
      command: 'rpc_git_rebase',
      args: { repoId: 'r1', upstream: 'origin/main' },
      refresh: HISTORY,
      reads: 1,
      failure: { action: 'rebase', target: 'origin/main' },
    },
    {
      name: 'interactive rebase',
      run: (o) => o.startInteractiveRebase('abc', [{ action: 'pick', commit: 'abc' }]),
      command: 'rpc_start_interactive_rebase',
      args: { repoId: 'r1', startCommit: 'abc', steps: [{ action: 'pick', commit: 'abc' }] },
      refresh: HISTORY,
      reads: 1,
      failure: { action: 'rebase', target: 'abc' },
    },
    {
      name: 'cherry-pick',
      run: (o) => o.cherryPick('c1'),
      command: 'rpc_git_cherry_pick',
      args: { repoId: 'r1', commit: 'c1', noCommit: false, mainline: 0 },
      refresh: HISTORY,
      reads: 1,
      failure: { action: 'cherry-pick', target: 'c1' },
    },
    {
      name: 'cherry-pick without commit',
      run: (o) => o.cherryPick('c1', { noCommit: true, mainline: 1 }),
      command: 'rpc_git_cherry_pick',
      args: { repoId: 'r1', commit: 'c1', noCommit: true, mainline: 1 },
      refresh: HISTORY,
      reads: 0,
      failure: { action: 'cherry-pick', target: 'c1' },
    },
    {
      name: 'revert',
      run: (o) => o.revertCommit('c2'),
      command: 'rpc_git_revert',
      args: { repoId: 'r1', commit: 'c2', noCommit: false, mainline: 0 },
      refresh: HISTORY,
      reads: 1,
      failure: { action: 'revert', target: 'c2' },
    },
    {
      name: 'batch cherry-pick',
      run: (o) => o.cherryPickBatch(['a', 'b', 'c']),
      command: 'rpc_git_cherry_pick',
      args: { repoId: 'r1', commit: '', noCommit: false, mainline: 0, commits: ['a', 'b', 'c'] },
      refresh: HISTORY,
      reads: 1,
      failure: { action: 'cherry-pick', target: 'c' },
    },
    {
      name: 'batch revert',
      run: (o) => o.revertBatch(['a', 'b']),
      command: 'rpc_git_revert',
      args: { repoId: 'r1', commit: '', noCommit: false, mainline: 0, commits: ['a', 'b'] },
      refresh: HISTORY,
      reads: 1,
      failure: { action: 'revert', target: 'b' },
    },
    {
      name: 'reset',
      run: (o) => o.resetToCommit('abc', 'hard'),
      command: 'rpc_git_reset',
      args: { repoId: 'r1', target: 'abc', mode: 'hard' },
      refresh: 'branches,history,reflog,status,sync',
      reads: 1,
      failure: { action: 'reset', target: 'abc' },
    },
    {
      name: 'checkout of a branch',
      run: (o) => o.checkout('refs/heads/topic'),
      command: 'rpc_repo_checkout',
      args: { repoId: 'r1', target: 'refs/heads/topic', force: false, createBranch: false, autoStash: true, enableHooks: false },
      refresh: 'branches,history,reflog,status,sync',
      reads: 0,
      failure: { action: 'checkout', target: 'refs/heads/topic' },
    },
  ];

  it.each(cases)('$name: command, refresh and failure action', async ({ run, command, args, refresh, reads, failure }) => {
    const ok = setUp();
    await run(ok.ops);
    expect(ok.calls).toEqual([[command, args]]);
    expect(ok.parts.log.filter((line) => line.startsWith('refresh'))).toEqual([`refresh r1 ${refresh}`]);
    expect(ok.checkpointReads).toBe(reads);

    const bad = setUp(() => Promise.reject('fatal: something broke'));
    const error = await run(bad.ops).catch((thrown) => thrown);
    expect(isActionHandled(error)).toBe(true);
    expect(bad.reports).toEqual([expect.objectContaining(failure)]);
    expect(bad.state.lastError).toBe('fatal: something broke');
    expect(bad.parts.log.some((line) => line.startsWith('refresh'))).toBe(false);
  });

  it.each([
    ['rolled back by the application', { active: false }, false],
    ['still in conflict', { active: true, operation: 'cherry-pick' }, true],
    ['conflict state unreadable', new Error('unavailable'), true],
  ] as const)('an interactive rebase stopped by a conflict, %s: recovery dialog %s', async (_, conflictState, handled) => {
    const h = setUp((command) => {
      if (command === 'rpc_start_interactive_rebase')
        return Promise.reject(
          gitFailure(
            'EXECUTE_FAILED: /r (error: could not apply b48eee2... second\nhint: After resolving the conflicts, mark them with\nhint: run "git cherry-pick --continue".)',
            'CONFLICT',
          ),
        );
      return conflictState instanceof Error ? Promise.reject(conflictState) : conflictState;
    });
    const error = await h.ops.startInteractiveRebase('abc', []).catch((thrown) => thrown);
    expect(isActionHandled(error)).toBe(handled);
    expect(h.reports).toHaveLength(handled ? 1 : 0);
    if (!handled)
      expect(String(error.message)).toBe(
        'The rebase stopped at a conflict and was rolled back: the branch, index and files are as they were. Git says: could not apply b48eee2... second',
      );
    expect(h.calls.map(([command]) => command)).toEqual(['rpc_start_interactive_rebase', 'rpc_git_get_conflict_state']);
  });

  it('without a repository nothing is called; rebase and restore point operations say why', async () => {
    const h = setUp();
    h.state.repoId = null;
    await h.ops.checkout('refs/heads/x');
    await h.ops.cherryPickBatch(['a']);
    expect(await h.ops.rebaseOnto('x')).toBeNull();
    await expect(h.ops.startInteractiveRebase('a', [])).rejects.toThrow('Open a repository before starting an interactive rebase.');
    await expect(h.ops.undoLatestRebase()).rejects.toThrow('Open a repository before undoing a Quarn restore point.');
    await expect(h.ops.redoLatestRebase()).rejects.toThrow('Open a repository before redoing a Quarn restore point.');
    expect(h.calls).toEqual([]);
  });

  it('an empty batch calls nothing', async () => {
    const h = setUp();
    await h.ops.cherryPickBatch([]);
    await h.ops.revertBatch([]);
    expect(h.calls).toEqual([]);
  });

  it('a conflict refreshes the shown status before the recovery opens', async () => {
    const h = setUp(() => Promise.reject(gitFailure('error: could not apply abc... CONFLICT (content): Merge conflict in a.txt', 'CONFLICT')));
    h.parts.statusState.repoId = 'r1';
    await h.ops.cherryPick('abc').catch(() => {});
    expect(h.parts.log).toContain('status refresh');
    const other = setUp(() => Promise.reject(gitFailure('error: could not apply abc... CONFLICT', 'CONFLICT')));
    other.parts.statusState.repoId = 'another';
    await other.ops.cherryPick('abc').catch(() => {});
    expect(other.parts.log).not.toContain('status refresh');
  });

  it('checking out a branch sets head at once; a commit id leaves it and reveals the commit', async () => {
    const h = setUp();
    await h.ops.checkout('refs/heads/topic');
    expect(h.state.head).toBe('refs/heads/topic');
    expect(h.parts.log).toEqual(expect.arrayContaining(['hint refs/heads/topic', 'reveal ref refs/heads/topic']));
    const c = setUp();
    await c.ops.checkout('0123456789abcdef0123456789abcdef01234567');
    expect(c.state.head).toBe('refs/heads/main');
    expect(c.parts.log).toContain('reveal commit 0123456789abcdef0123456789abcdef01234567');
  });

  it('a checkout that would overwrite local changes opens its own recovery', async () => {
    const h = setUp(() =>
      Promise.reject(gitFailure('error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt', 'WOULD_OVERWRITE')),
    );
    const error = await h.ops.checkout('refs/heads/topic').catch((thrown) => thrown);
    expect(isActionHandled(error)).toBe(true);
    expect(h.parts.log).toContain('overwrite recovery');
    expect(h.reports).toEqual([]);
  });

  it.each([
    { name: 'clean tree', shown: 'r1', before: 0, after: 0, stash: false },
    { name: 'dirty after the refresh', shown: 'r1', before: 0, after: 2, stash: true },
    { name: 'clean after the refresh', shown: 'r1', before: 3, after: 0, stash: false },
    { name: 'another repository shown', shown: 'other', before: 5, after: 5, stash: false },
  ])('reset behind a safety stash: $name', async ({ shown, before, after, stash }) => {
    const h = setUp();
    Object.assign(h.parts.statusState, { repoId: shown, changeCount: before, afterRefresh: after });
    await h.ops.resetToCommit('abc123', 'hard', { createSafetyStash: true, targetLabel: 'refs/heads/main' });
    const stashes = h.parts.log.filter((line) => line.startsWith('stash'));
    expect(stashes).toEqual(stash ? ['stash r1 "Ostrel safety stash before hard reset main" true'] : []);
    const refresh = h.parts.log.find((line) => line.startsWith('refresh'))!;
    expect(refresh.includes('stashes')).toBe(stash);
  });

  it('a failing refresh before the reset keeps the old count', async () => {
    const h = setUp();
    Object.assign(h.parts.statusState, { repoId: 'r1', changeCount: 1, refreshFails: true });
    await h.ops.resetToCommit('abc', 'soft', { createSafetyStash: true });
    expect(h.parts.log).toContain('stash r1 "Ostrel safety stash before soft reset abc" true');
  });

  it('undo reports a failure under the restore point operation, with its commit', async () => {
    const cases: Array<[string | undefined, RepoActionId]> = [
      ['interactive-rebase', 'rebase'],
      ['cherry-pick', 'cherry-pick'],
      ['merge', 'merge'],
      ['other', 'rebase'],
      [undefined, 'rebase'],
    ];
    for (const [operation, action] of cases) {
      const h = setUp(() => Promise.reject('fatal: no'));
      h.state.rebaseCheckpoint = { operation, before_commit: 'b1', after_commit: 'a1' };
      await h.ops.undoLatestRebase().catch(() => {});
      await h.ops.redoLatestRebase().catch(() => {});
      expect(h.reports).toEqual([expect.objectContaining({ action, target: 'b1' }), expect.objectContaining({ action, target: 'a1' })]);
    }
  });

  it('undo stores the reported restore point', async () => {
    const h = setUp(() => ({ operation: 'rebase', before_commit: 'b', after_commit: 'a' }));
    const point = await h.ops.undoLatestRebase();
    expect(point).toEqual({ operation: 'rebase', before_commit: 'b', after_commit: 'a' });
    expect(h.state.rebaseCheckpoint).toEqual(point);
  });
});

describe('discarding all local changes', () => {
  const records = [
    { path: 'a.txt', change: 2, staged: true, fromPath: null },
    { path: 'a.txt', change: 2, staged: false, fromPath: null },
    { path: 'new.txt', change: 1, staged: false, fromPath: null, tracked: false },
  ];

  // A working tree behind the fake status: restoring and deleting take paths out of it, and
  // `written` adds files while the discard runs.
  function withTree(h: Harness, written: (command: string) => Array<(typeof records)[number]> = () => []) {
    return (command: string, args: Record<string, unknown>) => {
      const paths = (args.paths as string[] | undefined) ?? [];
      h.parts.changes = h.parts.changes.filter((record) => !paths.includes(record.path));
      h.parts.changes = [...h.parts.changes, ...written(command)];
      return null;
    };
  }

  function setUpTree(written?: (command: string) => Array<(typeof records)[number]>) {
    let h: Harness | null = null;
    h = setUp((command, args) => withTree(h as Harness, written)(command, args));
    return h;
  }

  it('restores tracked paths in index and worktree, deletes untracked ones, and updates the shown list', async () => {
    const h = setUpTree();
    h.parts.changes = records;
    h.parts.statusState.repoId = 'r1';
    const { refreshActiveStatus } = await h.ops.discardAllLocalChanges('r1');
    expect(h.calls).toEqual([
      ['rpc_git_restore_paths', { repoId: 'r1', paths: ['a.txt'], staged: true, worktree: true }],
      ['rpc_repo_delete_paths', { repoId: 'r1', paths: ['new.txt'], recursive: true }],
    ]);
    expect(h.parts.log).toEqual(['tree refresh', 'close diff a.txt,new.txt', 'remove r1 a.txt,new.txt']);
    await refreshActiveStatus();
    expect(h.parts.log).toContain('status refresh');
  });

  it('for a repository not shown: no list update and no status refresh; an unreadable list fails', async () => {
    const h = setUpTree();
    h.parts.changes = [records[0]];
    const { refreshActiveStatus } = await h.ops.discardAllLocalChanges('r1');
    await refreshActiveStatus();
    expect(h.parts.log).toEqual(['close diff a.txt']);
    h.parts.fetchStatusChanges = () => Promise.reject(new Error('status unavailable'));
    await expect(h.ops.discardAllLocalChanges('r1')).rejects.toThrow('status unavailable');
  });

  it('discards a file written after the status it started from', async () => {
    let once = true;
    const late = { path: 'late.txt', change: 1, staged: false, fromPath: null, tracked: false };
    const h = setUpTree((command) => (command === 'rpc_git_restore_paths' && once ? ((once = false), [late]) : []));
    h.parts.changes = records;
    await h.ops.discardAllLocalChanges('r1');
    expect(h.calls.map(([command, args]) => [command, args.paths])).toEqual([
      ['rpc_git_restore_paths', ['a.txt']],
      ['rpc_repo_delete_paths', ['new.txt']],
      ['rpc_repo_delete_paths', ['late.txt']],
    ]);
    expect(h.parts.changes).toEqual([]);
    expect(h.parts.log).toContain('close diff a.txt,new.txt,late.txt');
  });

  it('names what keeps coming back instead of reporting success', async () => {
    const again = { path: 'log/out.txt', change: 2, staged: false, fromPath: null };
    const h = setUpTree((command) => (command === 'rpc_git_restore_paths' ? [again] : []));
    h.parts.changes = [again];
    await expect(h.ops.discardAllLocalChanges('r1')).rejects.toThrow('These changes kept coming back and were not discarded: log/out.txt');
    expect(h.calls).toHaveLength(3);
  });
});

describe('checkout overwrite recovery', () => {
  function recovery(overrides: { stashFails?: boolean; checkoutFails?: unknown; discardFails?: boolean } = {}) {
    const log: string[] = [];
    const spec = buildCheckoutOverwriteRecovery({
      repoId: 'r1',
      target: 'refs/heads/topic',
      head: 'refs/heads/main',
      options: { force: false, createBranch: false },
      error: 'error: Your local changes to the following files would be overwritten by checkout',
      autoStashEnabled: false,
      operations: {
        async checkout(target) {
          log.push(`checkout ${target}`);
          if (overrides.checkoutFails) throw overrides.checkoutFails;
        },
        async discardAllLocalChanges(repoId) {
          log.push(`discard ${repoId}`);
          if (overrides.discardFails) throw new Error('restore failed');
          return { refreshActiveStatus: async () => void log.push('status refresh') };
        },
      },
      createStash: async (_repoId, message, untracked) => {
        log.push(`stash "${message}" ${untracked}`);
        if (overrides.stashFails) throw new Error('stash failed');
      },
      openRecovery: () => {},
      openFailure: (input) => void log.push(`recovery ${input.action} ${input.targetSummary}`),
      report: (input) => {
        log.push(`report ${input.action}`);
        return markActionHandled(input.error);
      },
      notify: (message) => void log.push(`notice ${message}`),
    });
    const action = (id: string) => spec.actions!.find((candidate) => candidate.id === id)!;
    return { spec, log, action };
  }

  it('offers stash first and discard second, and shows the auto-stash setting', () => {
    const { spec } = recovery();
    expect(spec.actions!.map((action) => [action.id, action.tone])).toEqual([
      ['stash-and-checkout', 'primary'],
      ['discard-and-checkout', 'danger'],
    ]);
    expect(spec.details).toContainEqual({ label: 'Smart Workspaces', value: 'Auto-stash Disabled' });
    expect(spec.infoBoxes.at(-1)).toMatchObject({ title: 'Smart Workspaces policy', tone: 'warning' });
  });

  it('stash and checkout: a named stash with untracked files, then the checkout again', async () => {
    const { action, log } = recovery();
    await action('stash-and-checkout').run();
    expect(log).toEqual([
      `stash "${safetyStashName('checkout', 'refs/heads/topic')}" true`,
      'checkout refs/heads/topic',
      'notice Stashed local changes and checked out topic. Review the new stash if you need that work back.',
    ]);
    expect(safetyStashName('checkout', 'refs/heads/topic')).toBe('Ostrel safety stash before checkout topic');
  });

  it('a failed stash stops before the checkout', async () => {
    const { action, log } = recovery({ stashFails: true });
    const error = await action('stash-and-checkout')
      .run()
      .catch((thrown) => thrown);
    expect(isActionHandled(error)).toBe(true);
    expect(log.some((line) => line.startsWith('checkout'))).toBe(false);
  });

  it('discard and checkout refreshes status in every case; a failed discard opens the discard recovery', async () => {
    const ok = recovery();
    await ok.action('discard-and-checkout').run();
    expect(ok.log).toEqual(['discard r1', 'checkout refs/heads/topic', 'notice Discarded local changes and checked out topic.', 'status refresh']);

    const second = recovery({ checkoutFails: 'fatal: still blocked' });
    await second
      .action('discard-and-checkout')
      .run()
      .catch(() => {});
    expect(second.log).toEqual(['discard r1', 'checkout refs/heads/topic', 'report checkout', 'status refresh']);

    const failed = recovery({ discardFails: true });
    const error = await failed
      .action('discard-and-checkout')
      .run()
      .catch((thrown) => thrown);
    expect(isActionHandled(error)).toBe(true);
    expect(failed.log).toEqual(['discard r1', 'recovery discard Discard local changes for checkout']);
  });

  it('a second checkout failure already shown is passed on without another recovery', async () => {
    const { action, log } = recovery({ checkoutFails: markActionHandled('shown') });
    await action('stash-and-checkout')
      .run()
      .catch(() => {});
    expect(log.filter((line) => line.startsWith('report'))).toEqual([]);
  });
});

describe('the reason a rolled-back rebase gives', () => {
  const said = (reason: string) => rolledBackText(reason).replace(/^.*Git says: /, '');
  it.each([
    ['an error line with hints after it', 'error: could not apply 1a2b... two\nhint: resolve all conflicts', 'could not apply 1a2b... two'],
    ['an escaped line break', 'failed: "error: could not apply 3c4d... x\\nhint: ..."', 'could not apply 3c4d... x'],
    ['a fatal line closing a quoted reply', '{"message":"rebase failed (fatal: bad revision)"}', 'bad revision'],
    ['nothing git-shaped', 'the service went away', 'the service went away'],
  ])('%s', (_name, text, reason) => {
    expect(said(text)).toBe(reason);
  });
});

describe('one round of discarding every change', () => {
  it('restores tracked paths and deletes untracked ones, each once', () => {
    const records = [
      { path: 'a', tracked: true, staged: true },
      { path: 'a', tracked: true, staged: false },
      { path: 'n', tracked: false },
      { path: 'b' },
    ] as unknown as Parameters<typeof discardRound>[0];
    expect(discardRound(records)).toEqual({ tracked: ['a', 'b'], untracked: ['n'] });
  });
});
