import { beforeEach, describe, expect, it } from 'vitest';
import { CommandError } from '../../src/bridge/bridge';
import type { CheckoutFlowDependencies } from '../../src/refs/checkout/checkoutFlowRun';
import { createCheckoutFlowStore } from '../../src/refs/checkout/checkoutFlowStore';
import type { LocalBranch } from '../../src/refs/checkout/checkoutPlanTypes';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';

interface World {
  log: string[];
  head: string | null;
  branches: LocalBranch[];
  dirty: boolean;
  fail?: { on: string; error: unknown };
}

function flow(world: World) {
  const step = async (entry: string) => {
    world.log.push(entry);
    if (world.fail && entry.startsWith(world.fail.on)) throw world.fail.error;
  };
  const deps: CheckoutFlowDependencies = {
    repoId: () => 'r',
    head: () => world.head,
    localBranches: () => world.branches,
    hasLocalChanges: () => world.dirty,
    autoStashEnabled: () => true,
    hooksEnabled: () => false,
    checkout: (target, options) => step(`checkout ${target}${options.createBranch ? ' create' : ''}${options.force ? ' force' : ''}`),
    rebaseOnto: (ref) => step(`rebase ${ref}`),
    call: (command, args) => step(`${command} ${JSON.stringify(args)}`),
    refresh: async () => world.log.push('refresh'),
    refreshStatus: async () => world.log.push('refresh status'),
    success: (message) => world.log.push(`ok ${message}`),
    info: (message, ms) => world.log.push(`info ${message}${ms ? ` ${ms}` : ''}`),
    error: (message) => world.log.push(`error ${message}`),
  };
  return createCheckoutFlowStore(deps);
}

const main: LocalBranch = { fullRef: 'refs/heads/main', shortName: 'main', upstream: 'refs/remotes/origin/main', ahead: 0, behind: 0 };
let world: World;
beforeEach(() => {
  world = { log: [], head: 'refs/heads/main', branches: [main], dirty: false };
  useRecoveryDialog.getState().close();
});

describe('requesting a checkout', () => {
  it.each([
    ['another local branch switches at once', 'refs/heads/topic', true, ['checkout refs/heads/topic', 'ok Switched to topic.']],
    ['the current branch only says so', 'refs/heads/main', true, ['info Already on main.']],
    ['a tag is no branch', 'refs/tags/v1', false, []],
    [
      'a remote branch up to date and current only says so',
      'refs/remotes/origin/main',
      true,
      ['info main is already checked out and up to date with origin/main. 4500'],
    ],
  ])('%s', async (_name, ref, taken, log) => {
    const store = flow(world);
    expect(await store.getState().requestRefCheckout(ref)).toBe(taken);
    expect(world.log).toEqual(log);
    expect(store.getState().isOpen).toBe(false);
  });

  it('ignores a second request while one runs, and reports it taken', async () => {
    const store = flow(world);
    store.setState({ loading: true });
    expect(await store.getState().requestRefCheckout('refs/heads/topic')).toBe(true);
    expect(world.log).toEqual([]);
  });
});

describe('confirming a plan runs exactly that plan', () => {
  it.each([
    [
      'no local counterpart creates a tracking branch',
      [main],
      'refs/remotes/origin/feature',
      ['checkout refs/remotes/origin/feature create', 'ok Created and checked out feature.'],
    ],
    [
      'behind: switch, then a fast-forward-only merge',
      [main, { fullRef: 'refs/heads/dev', shortName: 'dev', upstream: 'refs/remotes/origin/dev', ahead: 0, behind: 2 }],
      'refs/remotes/origin/dev',
      [
        'checkout refs/heads/dev',
        'rpc_git_merge {"repoId":"r","source":"refs/remotes/origin/dev","enableHooks":false,"fastForwardOnly":true}',
        'refresh',
        'ok Checked out dev and fast-forwarded it to origin/dev.',
      ],
    ],
    [
      'diverged and current: only the notice, no command',
      [{ ...main, ahead: 1, behind: 1 }],
      'refs/remotes/origin/main',
      ['info main has diverged from origin/main. Use merge or rebase to reconcile it. 5000'],
    ],
  ])('%s', async (_name, branches, ref, log) => {
    world.branches = branches;
    const store = flow(world);
    await store.getState().requestRefCheckout(ref);
    expect(store.getState().isOpen).toBe(true);
    await store.getState().confirm();
    expect(world.log).toEqual(log);
    expect(store.getState()).toMatchObject({ isOpen: false, loading: false, plan: null });
  });

  it('a commit plan with local changes is high risk; forcing says so in the notice', async () => {
    world.dirty = true;
    const store = flow(world);
    store.getState().requestCommitCheckout('0123456789abcdef', 'Fix <img src=x onerror=alert(1)>', true);
    expect(store.getState().plan).toMatchObject({ kind: 'commit', riskLevel: 'high', confirmLabel: 'Force checkout commit' });
    expect(store.getState().plan?.details?.[0].value).toBe('0123456 Fix <img src=x onerror=alert(1)>');
    await store.getState().confirm();
    expect(world.log).toEqual(['checkout 0123456789abcdef force', 'ok Force-checked out 0123456 in detached HEAD.']);
  });

  it('a failure opens the recovery naming the target; a conflict in an alternative opens the conflict recovery after a status refresh', async () => {
    world.fail = { on: 'checkout', error: 'error: Your local changes to the following files would be overwritten by checkout' };
    const store = flow(world);
    store.getState().requestCommitCheckout('0123456789abcdef', 'Fix');
    await store.getState().confirm();
    expect(useRecoveryDialog.getState().spec?.details.find((row) => row.label === 'Target')?.value).toBe('0123456 Fix');
    useRecoveryDialog.getState().close();

    world.log = [];
    world.head = 'refs/heads/main';
    world.branches = [main, { fullRef: 'refs/heads/dev', shortName: 'dev', upstream: 'refs/remotes/origin/dev', ahead: 1, behind: 1 }];
    world.fail = { on: 'rpc_git_merge', error: new CommandError('Internal', 'CONFLICT (content): Merge conflict in a.txt', 'CONFLICT') };
    await store.getState().requestRefCheckout('refs/remotes/origin/dev');
    await store.getState().executeAlternative('merge');
    expect(world.log).toEqual(['checkout refs/heads/dev', expect.stringContaining('rpc_git_merge'), 'refresh status']);
    expect(useRecoveryDialog.getState().spec?.actions?.map((action) => action.id)).toContain('abort-operation');
    expect(store.getState().isOpen).toBe(false);
  });

  it('without a repository a commit checkout only says what is missing', () => {
    const store = createCheckoutFlowStore({ ...({} as CheckoutFlowDependencies), repoId: () => null, error: (message) => world.log.push(message) });
    store.getState().requestCommitCheckout('abc');
    expect(world.log).toEqual(['Open a repository before checking out commits.']);
    expect(store.getState().isOpen).toBe(false);
  });
});
