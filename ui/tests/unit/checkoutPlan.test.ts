import { describe, expect, it } from 'vitest';
import { CommandError } from '../../src/bridge/bridge';
import { buildRemoteCheckoutPlan, findLocalCounterpart } from '../../src/refs/checkout/checkoutPlan';
import { remotePlanCase } from '../../src/refs/checkout/remoteCheckoutPlans';
import { buildCommitCheckoutPlan } from '../../src/refs/checkout/commitPlan';
import type { LocalBranch } from '../../src/refs/checkout/checkoutPlanTypes';
import { MISSING_LOCAL_BRANCH, runFastForwardPlan } from '../../src/refs/checkout/fastForward';

const REMOTE = 'refs/remotes/origin/feature';
const local = (shortName: string, upstream: string | undefined, ahead = 0, behind = 0): LocalBranch => ({
  fullRef: `refs/heads/${shortName}`,
  shortName,
  upstream,
  ahead,
  behind,
});
const plan = (branches: LocalBranch[], headRef = 'refs/heads/main', hasLocalChanges = false) =>
  buildRemoteCheckoutPlan({ remoteRef: REMOTE, localBranches: branches, headRef, hasLocalChanges, autoStashEnabled: true });

describe('remote checkout plan', () => {
  it.each([
    ['no counterpart', [], 'main', 'remote-create', 'Create Local Branch and Checkout'],
    ['tracks, equal, current', [local('feature', REMOTE)], 'feature', 'already-current', 'feature is already checked out and up to date with origin/feature.'],
    [
      'tracks, equal',
      [local('feature', REMOTE)],
      'main',
      'remote-checkout-local',
      'Local branch feature already matches origin/feature. Switch to the local branch without changing history.',
    ],
    ['tracks, behind', [local('feature', 'origin/feature', 0, 2)], 'feature', 'remote-fast-forward', 'Checkout and Fast-Forward'],
    ['tracks, ahead, current', [local('feature', REMOTE, 1)], 'feature', 'already-current', 'feature is already checked out and ahead of origin/feature.'],
    [
      'tracks, ahead',
      [local('feature', REMOTE, 1)],
      'main',
      'remote-checkout-local',
      'Local branch feature is already ahead of origin/feature. Switch to the local branch without updating it.',
    ],
    ['tracks, diverged', [local('feature', REMOTE, 1, 1)], 'feature', 'remote-diverged', 'Cannot Fast-Forward'],
    [
      'same name, other upstream, current',
      [local('feature', 'refs/remotes/up/feature')],
      'feature',
      'already-current',
      'feature is already checked out and does not track origin/feature.',
    ],
  ])('%s gives %s', (_name, branches, head, kind, text) => {
    const result = plan(branches as LocalBranch[], `refs/heads/${head}`);
    expect(result.kind).toBe(kind);
    expect([result.title, result.message, result.description]).toContain(text);
  });

  it('shows the other upstream of a same-named branch that does not track the remote', () => {
    const result = plan([local('feature', 'refs/remotes/up/feature')]);
    expect(result.kind).toBe('remote-checkout-local');
    expect(result.details).toContainEqual({ label: 'Current upstream', value: 'up/feature' });
  });

  it('takes the branch with the remote branch name when two branches track the remote', () => {
    expect(findLocalCounterpart(REMOTE, [local('other', REMOTE), local('feature', REMOTE)]).branch?.shortName).toBe('feature');
    expect(findLocalCounterpart(REMOTE, [local('a', REMOTE), local('b', REMOTE)]).branch?.shortName).toBe('a');
  });

  it('rates a diverged plan high and a plan with local changes medium, with the auto-stash note', () => {
    expect(plan([local('feature', REMOTE, 2, 3)]).riskLevel).toBe('high');
    expect(plan([local('feature', REMOTE, 2, 3)]).details).toContainEqual({ label: 'Divergence', value: '+2 / -3' });
    const dirty = plan([local('feature', REMOTE, 0, 1)], 'refs/heads/main', true);
    expect(dirty.riskLevel).toBe('medium');
    expect(dirty.note).toBe('Smart Workspaces is enabled: Ostrel will try auto-stash when checkout can use that path safely.');
  });
});

describe('the auto-stash policy box', () => {
  const policy = (insights: Array<{ title: string; tone: string; items: string[] }>) =>
    insights.filter((insight) => insight.title === 'Smart Workspaces policy');
  const remote = (hasLocalChanges: boolean, autoStashEnabled: boolean) =>
    buildRemoteCheckoutPlan({
      remoteRef: REMOTE,
      localBranches: [local('feature', REMOTE, 0, 1)],
      headRef: 'refs/heads/main',
      hasLocalChanges,
      autoStashEnabled,
    }).insights ?? [];
  const commit = (hasLocalChanges: boolean, autoStashEnabled: boolean) =>
    buildCommitCheckoutPlan({ commitId: 'a'.repeat(40), summary: 's', force: false, hasLocalChanges, autoStashEnabled }).insights ?? [];

  it.each([
    ['remote plan', remote],
    ['commit plan', commit],
  ])("%s: shown with local changes only, in the setting's tone, with the explicit-decision line", (_name, build) => {
    expect(policy(build(false, true))).toEqual([]);
    expect(policy(build(true, true))).toEqual([
      {
        title: 'Smart Workspaces policy',
        tone: 'info',
        items: [
          'Auto-stash is enabled for checkout and branch switches.',
          'Ostrel will try to stash and restore local work automatically when Git can apply that path safely.',
          'If Git still detects overwrite risk, Ostrel will stop and ask you to choose explicitly.',
        ],
      },
    ]);
    expect(policy(build(true, false))).toEqual([
      {
        title: 'Smart Workspaces policy',
        tone: 'warning',
        items: ['Auto-stash is disabled for this workspace.', 'Stash or discard local changes yourself before switching if you want the safest path.'],
      },
    ]);
  });
});

describe('running a fast-forward plan', () => {
  const setup = (mergeFails?: unknown) => {
    const log: string[] = [];
    const deps = {
      repoId: 'r',
      hooksEnabled: true,
      switchBranch: async (ref: string) => void log.push(`switch ${ref}`),
      call: async (command: string, args: Record<string, unknown>) => {
        log.push(`${command} ${JSON.stringify(args)}`);
        if (mergeFails) throw mergeFails;
      },
      refresh: async () => void log.push('refresh'),
      success: (message: string) => void log.push(`success ${message}`),
      info: (message: string, ms: number) => void log.push(`info ${message} ${ms}`),
    };
    return { log, deps };
  };
  const ffPlan = (isCurrentBranch: boolean, localBranchRef: string | undefined = 'refs/heads/feature') => ({
    ...plan([local('feature', REMOTE, 0, 1)], isCurrentBranch ? 'refs/heads/feature' : 'refs/heads/main'),
    localBranchRef,
  });

  it('switches, then asks for a fast-forward only merge', async () => {
    const { log, deps } = setup();
    expect(await runFastForwardPlan(ffPlan(false), deps)).toBe('fast-forwarded');
    expect(log).toEqual([
      'switch refs/heads/feature',
      'rpc_git_merge {"repoId":"r","source":"refs/remotes/origin/feature","enableHooks":true,"fastForwardOnly":true}',
      'refresh',
      'success Checked out feature and fast-forwarded it to origin/feature.',
    ]);
  });

  it('shows the diverged notice when git refuses the fast-forward, and passes other failures on', async () => {
    const refused = setup(new CommandError('Internal', 'fatal: Not possible to fast-forward, aborting.', 'NON_FAST_FORWARD'));
    expect(await runFastForwardPlan(ffPlan(true), refused.deps)).toBe('diverged');
    expect(refused.log.slice(1)).toEqual(['refresh', 'info feature has diverged from origin/feature. Use merge or rebase to reconcile it. 5000']);
    const other = setup('error: Your local changes would be overwritten by merge');
    await expect(runFastForwardPlan(ffPlan(true), other.deps)).rejects.toBe('error: Your local changes would be overwritten by merge');
    await expect(runFastForwardPlan({ ...ffPlan(false), localBranchRef: undefined }, setup().deps)).rejects.toThrow(MISSING_LOCAL_BRANCH);
  });
});

describe('which plan a remote-tracking branch gets', () => {
  it.each([
    ['no local branch', undefined, 'create'],
    ['a same-named branch, checked out', { tracks: false, current: true, ahead: 0, behind: 3 }, 'not-tracking-current'],
    ['a same-named branch elsewhere', { tracks: false, current: false, ahead: 2, behind: 2 }, 'not-tracking'],
    ['a tracking branch both ahead and behind', { tracks: true, current: true, ahead: 1, behind: 1 }, 'diverged'],
    ['a tracking branch only behind', { tracks: true, current: true, ahead: 0, behind: 4 }, 'fast-forward'],
    ['the checked-out tracking branch, ahead', { tracks: true, current: true, ahead: 2, behind: 0 }, 'already-current'],
    ['the checked-out tracking branch, even', { tracks: true, current: true, ahead: 0, behind: 0 }, 'already-current'],
    ['another tracking branch, even', { tracks: true, current: false, ahead: 0, behind: 0 }, 'switch-only'],
  ] as const)('%s', (_name, counterpart, expected) => {
    expect(remotePlanCase(counterpart)).toBe(expected);
  });
});
