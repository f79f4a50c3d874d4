import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePolicy } from '../../src/security/policy/policyStore';
import { useCiChecks } from '../../src/remote/pullRequests/ciChecksStore';
import { createDetailCache, pullRequestKey } from '../../src/remote/pullRequests/detailCache';
import { usePullRequestPanel } from '../../src/remote/pullRequests/pullRequestPanelStore';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { installFakeBridge } from './fakeBridge';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function forge(updated = { value: 100 }) {
  const bridge = installFakeBridge();
  bridge.reply('rpc_pr_list', () => [
    { id: '7', forge_hint: 1, remote: 'upstream', title: 'Add parser', updated_unix: updated.value },
    { id: '8', title: 'Docs', updated_unix: 5 },
  ]);
  bridge.reply('rpc_pr_view', (args) => ({ summary: { id: args.prId, title: 'Add parser' }, head_sha: `head${args.prId}abcdef`, body: 'text' }));
  bridge.reply('rpc_ci_get_status', (args) => [{ id: 'c1', name: 'build', summary: String(args.sha) }]);
  bridge.reply('rpc_policy_get', () => ({ policy: { enforce_dco: true } }));
  bridge.reply('rpc_policy_get_enforcement', () => ({}));
  bridge.reply('rpc_policy_validate_commit', () => ({ allow: false, violations: [{ code: 'dco', message: 'Missing Signed-off-by line', hint: '' }] }));
  bridge.reply('rpc_pr_merge', () => null);
  const views = () => bridge.calls.filter((call) => call.name === 'rpc_pr_view');
  return { bridge, views, updated };
}

describe('pull request detail cache', () => {
  it('reuses a detail only for the same updated_unix and within 30 s', () => {
    const cache = createDetailCache<string>();
    cache.put('k', 'detail', 100, 0);
    expect(cache.get('k', 100, 29_999)).toBe('detail');
    expect(cache.get('k', 101, 29_999)).toBeUndefined();
    expect(cache.get('k', 100, 30_000)).toBeUndefined();
    expect(cache.get('k', 100, 0)).toBeUndefined(); // deleted once found expired
    expect(pullRequestKey(7)).toBe('0:origin:7');
  });
});

describe('pull request panel', () => {
  beforeEach(() => {
    usePullRequestPanel.getState().clear();
    usePolicy.getState().reset();
  });
  afterEach(() => vi.useRealTimers());

  it('selects the first pull request with its forge and remote, loads its checks, and reuses the cached detail', async () => {
    const { bridge, views, updated } = forge();
    await usePullRequestPanel.getState().load('r');
    await settle();
    expect(views()[0].args).toEqual({ repoId: 'r', prId: '7', forgeHint: 1, remote: 'upstream' });
    expect(useCiChecks.getState()).toMatchObject({ repoId: 'r', sha: 'head7abcdef', checks: [{ id: 'c1', summary: 'head7abcdef' }] });
    await usePullRequestPanel.getState().select('8');
    await usePullRequestPanel.getState().select('7');
    await usePullRequestPanel.getState().select('8');
    expect(views().map((call) => call.args.prId)).toEqual(['7', '8']);
    // The list now shows a newer update of 7: its cached detail is not used.
    updated.value = 101;
    await usePullRequestPanel.getState().load('r');
    expect(views().map((call) => call.args.prId)).toEqual(['7', '8', '7']);
    expect(bridge.calls.filter((call) => call.name === 'rpc_pr_list')[0].args).toEqual({ repoId: 'r', query: '', stateFilter: 0, forge: 0 });
  });

  it('asks the policy before a merge unless the merge is unsafe, and reloads the detail after it', async () => {
    const { bridge, views } = forge();
    await usePullRequestPanel.getState().load('r');
    await expect(usePullRequestPanel.getState().merge({ method: 1, deleteBranch: true })).rejects.toThrow('Missing Signed-off-by line');
    expect(bridge.calls.some((call) => call.name === 'rpc_pr_merge')).toBe(false);
    await usePullRequestPanel.getState().merge({ method: 2, deleteBranch: false, allowUnsafe: true });
    expect(bridge.calls.find((call) => call.name === 'rpc_pr_merge')?.args).toEqual({
      repoId: 'r',
      prId: '7',
      forgeHint: 1,
      remote: 'upstream',
      method: 2,
      deleteBranch: false,
      allowUnsafe: true,
      commitTitle: '',
      commitBody: '',
    });
    expect(views()).toHaveLength(2);
    expect(usePullRequestPanel.getState().actionInFlight).toBeNull();
  });

  it('refuses a blank comment, and opens the recovery when the forge refuses one', async () => {
    const { bridge } = forge();
    await usePullRequestPanel.getState().load('r');
    await expect(usePullRequestPanel.getState().addComment('  ')).rejects.toThrow('Comment body is required');
    bridge.reply('rpc_pr_comment', () => {
      throw 'forge answered 403 Forbidden';
    });
    const failure = await usePullRequestPanel
      .getState()
      .addComment(' looks good ')
      .catch((error: unknown) => error);
    expect(isActionHandled(failure)).toBe(true);
    expect(bridge.calls.find((call) => call.name === 'rpc_pr_comment')?.args.body).toBe('looks good');
    expect(useRecoveryDialog.getState().spec?.details.some((row) => row.value.includes('PR #7'))).toBe(true);
    expect(usePullRequestPanel.getState()).toMatchObject({ actionInFlight: null, error: null });
  });
});
