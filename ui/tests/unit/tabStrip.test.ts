import { describe, expect, it, vi } from 'vitest';
import { localBadge, localTooltip, recoveryBadge, recoveryTooltip, remoteBadge, remoteTooltip, tabKeyTarget, tabTooltip } from '../../src/repo/tabs/tabBadges';
import { createTabPoller, probeRepository } from '../../src/repo/tabs/tabProbe';
import type { RepoTab } from '../../src/session/tabs/repoTabs';
import type { TabSignal } from '../../src/session/tabs/tabSignals';

const signal = (partial: Partial<TabSignal> = {}): TabSignal => ({ dirty: false, changeCount: 0, ahead: 0, behind: 0, changedSinceSeen: false, ...partial });

describe('tab badges', () => {
  it.each([
    ['no signal', undefined, '', 'none', 'repo: no local signal yet'],
    [
      'conflict',
      signal({ conflictActive: true, conflictCount: 2, conflictOperation: 'rebase', dirty: true, changeCount: 3 }),
      'conflict',
      'danger',
      'repo: 2 conflicts during rebase',
    ],
    ['one conflict, no operation', signal({ conflictCount: 1 }), 'conflict', 'danger', 'repo: 1 conflict during conflict operation'],
    ['dirty submodules only', signal({ dirty: true, submoduleDirtyCount: 2 }), '2 sm', 'warning', 'repo: local changes | 2 dirty submodules'],
    [
      'changes and a dirty submodule',
      signal({ dirty: true, changeCount: 5, submoduleDirtyCount: 1 }),
      '5 chg',
      'warning',
      'repo: 5 local changes | 1 dirty submodule',
    ],
    ['dirty without a count', signal({ dirty: true }), 'dirty', 'warning', 'repo: local changes'],
    ['history changed', signal({ changedSinceSeen: true }), 'new', 'warning', 'repo: history changed since last view'],
    ['clean', signal(), '', 'none', 'repo: local tree is clean'],
  ])('local: %s', (_name, value, text, tone, tooltip) => {
    expect(localBadge(value)).toEqual({ text, tone });
    expect(localTooltip('repo', value)).toBe(tooltip);
  });

  it.each([
    [
      'no upstream, even level',
      signal({ hasUpstream: false }),
      'pub',
      'warning',
      'repo: branch is local only and still needs publishing or an upstream | publish or set upstream next',
    ],
    [
      'no upstream with work',
      signal({ hasUpstream: false, dirty: true, changeCount: 1 }),
      'pub',
      'warning',
      'repo: branch is local only and still needs publishing or an upstream | commit the work you want to share, then publish or set upstream',
    ],
    [
      'diverged',
      signal({ hasUpstream: true, ahead: 2, behind: 3 }),
      '+2/-3',
      'upstream',
      'repo: +2/-3 vs upstream | fetch and reconcile divergence before continuing',
    ],
    ['behind', signal({ hasUpstream: true, behind: 1 }), '+0/-1', 'upstream', 'repo: +0/-1 vs upstream | pull or rebase before more local work'],
    ['ahead', signal({ hasUpstream: true, ahead: 4 }), '+4/-0', 'accent', 'repo: +4/-0 vs upstream | push when ready'],
    ['tracking unknown', signal(), '', 'none', 'repo: remote status still loading | wait for tracking data before trusting sync state'],
    ['up to date', signal({ hasUpstream: true }), '', 'none', 'repo: remote is up to date'],
  ])('remote: %s', (_name, value, text, tone, tooltip) => {
    expect(remoteBadge(value)).toEqual({ text, tone });
    expect(remoteTooltip('repo', value)).toBe(tooltip);
  });

  it.each([
    [
      'redo',
      signal({ checkpointAvailable: true, checkpointCanUndo: true, checkpointCanRedo: true, checkpointOperation: 'reset', checkpointResetMode: 'hard' }),
      'redo',
      'repo: redo available for hard reset | click',
    ],
    [
      'undo',
      signal({ checkpointAvailable: true, checkpointCanUndo: true, checkpointOperation: 'interactive-rebase' }),
      'undo',
      'repo: undo available for interactive rebase | click',
    ],
    ['recorded', signal({ checkpointAvailable: true, checkpointOperation: 'merge' }), 'ckpt', 'repo: merge checkpoint recorded | click'],
    ['none', signal(), '', 'repo: no recovery checkpoint ready'],
  ])('recovery: %s', (_name, value, text, tooltip) => {
    expect(recoveryBadge(value).text).toBe(text);
    expect(recoveryTooltip('repo', value, ' | click')).toBe(tooltip);
  });

  it('whole-tab summary: active, unknown, the facts in order, clean', () => {
    expect(tabTooltip('repo', signal({ dirty: true }), true)).toBe('repo: active repository');
    expect(tabTooltip('repo', undefined, false)).toBe('repo: no dashboard signal yet');
    expect(tabTooltip('repo', signal({ hasUpstream: true }), false)).toBe('repo: clean');
    expect(
      tabTooltip(
        'repo',
        signal({
          conflictActive: true,
          conflictCount: 1,
          dirty: true,
          changeCount: 2,
          submoduleDirtyCount: 1,
          hasUpstream: true,
          ahead: 1,
          checkpointAvailable: true,
          checkpointOperation: 'revert',
          changedSinceSeen: true,
        }),
        false,
      ),
    ).toBe(
      'repo: 1 conflict | 2 local changes | 1 dirty submodule | +1/-0 vs upstream; push when ready | checkpoint recorded for revert | history changed since last view',
    );
  });

  it.each([
    ['ArrowRight', 2, 0],
    ['ArrowLeft', 0, 2],
    ['ArrowRight', 0, 1],
    ['Home', 2, 0],
    ['End', 0, 2],
    ['Enter', 1, 1],
    ['Tab', 1, undefined],
  ])('%s from tab %i goes to %s', (key, index, expected) => {
    expect(tabKeyTarget(key, index, 3)).toBe(expected);
  });
});

type Replies = Record<string, unknown>;
const repoReplies = (overrides: Replies = {}): Replies => ({
  rpc_get_latest_rebase_checkpoint: null,
  rpc_git_get_conflict_state: { active: false, operation: 'none', conflicts: [] },
  rpc_repo_get_status_summary: { repoId: 'r', headRef: 'refs/heads/main', changeCount: 0, dirty: false },
  rpc_get_ahead_behind: { ahead: 0, behind: 0, upstream: 'refs/remotes/origin/main' },
  rpc_get_history_fingerprint: 'fp1',
  rpc_list_submodules: [],
  ...overrides,
});
const caller = (replies: Replies) =>
  vi.fn(async (name: string) => {
    const reply = replies[name];
    if (reply instanceof Error) throw reply;
    return reply;
  });

describe('tab probe', () => {
  it('reads local work, dirty submodules, tracking and checkpoint', async () => {
    const call = caller(
      repoReplies({
        rpc_repo_get_status_summary: { changeCount: 0, dirty: true },
        rpc_list_submodules: [
          { name: 'a', is_dirty: true },
          { name: 'b', is_dirty: true },
          { name: 'c', is_dirty: false },
        ],
        rpc_get_ahead_behind: { ahead: 0, behind: 0, upstream: '' },
        rpc_get_latest_rebase_checkpoint: { operation: 'reset', reset_mode: 'hard', can_undo: true, can_redo: false },
      }),
    );
    const result = await probeRepository(call as never, 'r', undefined, 5);
    expect(result).toMatchObject({
      dirty: true,
      changeCount: 0,
      submoduleDirtyCount: 2,
      hasUpstream: false,
      checkpointAvailable: true,
      checkpointCanUndo: true,
      checkpointOperation: 'reset',
      checkpointResetMode: 'hard',
      lastUpdatedAt: 5,
    });
    expect(localBadge(signal(result))).toEqual({ text: '2 sm', tone: 'warning' });
    expect(remoteBadge(signal(result)).text).toBe('pub');
  });

  it('marks a changed fingerprint as new; an absent upstream text leaves tracking unknown', async () => {
    const call = caller(repoReplies({ rpc_get_history_fingerprint: 'fp2', rpc_get_ahead_behind: { ahead: 0, behind: 0 } }));
    const result = await probeRepository(call as never, 'r', signal({ historyFingerprint: 'fp1' }), 1);
    expect(result.changedSinceSeen).toBe(true);
    expect('hasUpstream' in result).toBe(false);
    expect(call.mock.calls.map(([name]) => name)).not.toContain('rpc_list_submodules');
  });

  it('keeps the previous submodule count when listing them fails; fails whole when a read fails', async () => {
    const call = caller(repoReplies({ rpc_repo_get_status_summary: { changeCount: 3, dirty: true }, rpc_list_submodules: new Error('no') }));
    expect((await probeRepository(call as never, 'r', signal({ submoduleDirtyCount: 4 }), 1)).submoduleDirtyCount).toBe(4);
    const failing = caller(repoReplies({ rpc_get_ahead_behind: new Error('boom') }));
    await expect(probeRepository(failing as never, 'r', undefined, 1)).rejects.toThrow('boom');
  });
});

describe('tab poller', () => {
  const tab = (id: string, repoId?: string): RepoTab => ({ id, path: `/repos/${id}`, name: id, active: false, ...(repoId ? { repoId } : {}) });

  function setup(tabs: RepoTab[], call: ReturnType<typeof caller>) {
    const state = { tabs, activeTabId: 'active', tabSignals: {} as Record<string, TabSignal> };
    const stored: string[] = [];
    const poller = createTabPoller({
      call: call as never,
      tabs: () => state,
      setRepoId: (id, repoId) => (state.tabs = state.tabs.map((entry) => (entry.id === id ? { ...entry, repoId } : entry))),
      store: (id) => stored.push(id),
      fetchEnabled: () => true,
      setInterval: () => 0,
      clearInterval: () => {},
    });
    return { state, stored, poller };
  }

  it('probes inactive tabs in turn A, B, C, A and skips one whose probe still runs', async () => {
    let releaseA!: () => void;
    const gateA = new Promise<void>((resolve) => (releaseA = resolve));
    const call = vi.fn(async (name: string, args: Record<string, unknown>) => {
      if (args.repoId === 'idA' && name === 'rpc_get_latest_rebase_checkpoint') await gateA;
      return repoReplies()[name];
    });
    const { stored, poller } = setup(
      [tab('active', 'x'), tab('A', 'idA'), tab('B', 'idB'), tab('C', 'idC'), { id: 'empty', path: '', name: 'New Tab', active: false }],
      call as never,
    );
    poller.start();
    const first = poller.probeTick(); // A (start already took one turn: A), so this is B
    await first;
    await poller.probeTick(); // C
    await poller.probeTick(); // A again: still running, skipped
    expect(stored).toEqual(['B', 'C']);
    releaseA();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(stored).toEqual(['B', 'C', 'A']);
    const probedIds = call.mock.calls.filter(([name]) => name === 'rpc_repo_get_status_summary').map(([, args]) => args.repoId);
    expect(probedIds).toEqual(['idA', 'idB', 'idC']);
    poller.stop();
  });

  it('opens a tab without an id first; a tab that became active meanwhile keeps the live values', async () => {
    const call = caller({ ...repoReplies(), rpc_repo_open: { repo_id: 'new-id' } });
    const { state, stored, poller } = setup([tab('active', 'x'), tab('A')], call);
    poller.start();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(state.tabs[1].repoId).toBe('new-id');
    expect(call).toHaveBeenCalledWith('rpc_repo_open', { path: '/repos/A' });
    expect(stored).toEqual(['A']);

    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    call.mockImplementation(async (name: string) => {
      if (name === 'rpc_get_history_fingerprint') await gate;
      return repoReplies()[name];
    });
    const probe = poller.probeTick();
    state.activeTabId = 'A';
    release();
    await probe;
    expect(stored).toEqual(['A']);
    poller.stop();
  });

  it('a failed open or probe stores nothing', async () => {
    const call = caller({ ...repoReplies(), rpc_repo_open: new Error('gone') });
    const { state, stored, poller } = setup([tab('active', 'x'), tab('A')], call);
    await poller.probeTick();
    expect(state.tabs[1].repoId).toBeUndefined();
    expect(stored).toEqual([]);
  });
});
