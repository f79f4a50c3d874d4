import { beforeEach, describe, expect, it } from 'vitest';
import { policyBadges, policyEnforcementWarnings, policyFromReply, isPolicyEnforced } from '../../src/security/policy/policyModel';
import { usePolicy } from '../../src/security/policy/policyStore';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { buildActionRecovery } from '../../src/shared/recovery/buildRecovery';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

function policyBridge(policy: Record<string, unknown> | null) {
  const bridge = installFakeBridge();
  bridge.reply('rpc_policy_get', () => ({ policy }));
  bridge.reply('rpc_policy_get_enforcement', () => ({ commit_hook_installed: true, pre_push_hook_installed: false }));
  // The service refuses a message without a sign-off line, as a DCO rule does.
  bridge.reply('rpc_policy_validate_commit', (args) => {
    const input = args.input as { message: string; is_signed: boolean };
    const violations = [];
    if (!/Signed-off-by:/.test(input.message)) violations.push({ code: 'dco', message: 'Missing Signed-off-by line', hint: '' });
    if (policy?.require_signed_commits && !input.is_signed) violations.push({ code: 'sig', message: '', hint: '' });
    return { allow: violations.length === 0, violations };
  });
  return bridge;
}

const validations = (bridge: FakeBridge) => bridge.calls.filter((call) => call.name === 'rpc_policy_validate_commit');

describe('policy store', () => {
  beforeEach(() => usePolicy.getState().reset());

  it('reads the application form with its defaults and tells when a policy is enforced', () => {
    const cases: Array<{ reply: unknown; enforced: boolean; allowUnsignedMerges: boolean }> = [
      { reply: null, enforced: false, allowUnsignedMerges: true },
      { reply: { require_signed_tags: true }, enforced: false, allowUnsignedMerges: true },
      { reply: { enforce_dco: true, allow_unsigned_merges: false }, enforced: true, allowUnsignedMerges: false },
      { reply: { protected_branches: ['main', 7] }, enforced: true, allowUnsignedMerges: true },
    ];
    for (const { reply, enforced, allowUnsignedMerges } of cases) {
      const policy = policyFromReply(reply);
      expect(isPolicyEnforced(policy)).toBe(enforced);
      expect(policy.allowUnsignedMerges).toBe(allowUnsignedMerges);
    }
    const policy = policyFromReply({ require_signed_commits: true, enforce_dco: true, protected_branches: ['main', 'release/*'] });
    expect(policyBadges(policy).map((badge) => [badge.key, badge.values?.branches])).toEqual([
      ['signed-commits', undefined],
      ['dco', undefined],
      ['protected-branches', 'main, release/*'],
    ]);
    expect(policyEnforcementWarnings(policy, { commitHookInstalled: true, prePushHookInstalled: false }).map((w) => w.defaultMessage)).toEqual([
      'Pre-push hook not installed.',
    ]);
  });

  it('asks nothing when the policy is not enforced', async () => {
    const bridge = policyBridge({ require_signed_tags: true });
    await usePolicy.getState().enforceCommitPolicy({ repoId: 'r', context: 'commit', message: 'no sign-off' });
    expect(validations(bridge)).toHaveLength(0);
    expect(usePolicy.getState().enforcement).toEqual({ commitHookInstalled: true, prePushHookInstalled: false });
  });

  it('refuses, then lets the fixed message pass, and repeats a refusal only for the same input', async () => {
    const bridge = policyBridge({ enforce_dco: true });
    const enforce = usePolicy.getState().enforceCommitPolicy;
    // Fresh or repeated, the refusal is a policy failure the recovery tells apart by its reason.
    for (let i = 0; i < 2; i++) {
      const refusal = await enforce({ repoId: 'r', context: 'commit', message: 'Fix' }).catch((e: unknown) => e);
      expect(refusal).toMatchObject({ code: 'FailedPrecondition', message: 'Missing Signed-off-by line', reason: 'POLICY_BLOCKED' });
      expect(buildActionRecovery({ action: 'commit', error: refusal }).scenario).toBe('policy');
    }
    expect(validations(bridge)).toHaveLength(1);
    await expect(enforce({ repoId: 'r', context: 'merge', message: 'Fix' })).rejects.toThrow('Missing Signed-off-by line');
    expect(validations(bridge)).toHaveLength(2);
    await enforce({ repoId: 'r', context: 'commit', message: 'Fix\n\nSigned-off-by: A <a@example.com>' });
    expect(validations(bridge)).toHaveLength(3);
  });

  it('validates a merge as signed when unsigned merges are allowed, and uses the fallback text', async () => {
    const signedMessage = 'Merge\n\nSigned-off-by: A <a@example.com>';
    const allowed = policyBridge({ require_signed_commits: true });
    await usePolicy.getState().enforceCommitPolicy({ repoId: 'r', context: 'merge', message: signedMessage });
    expect((validations(allowed)[0].args.input as { is_signed: boolean }).is_signed).toBe(true);

    usePolicy.getState().reset();
    policyBridge({ require_signed_commits: true, allow_unsigned_merges: false });
    await expect(usePolicy.getState().enforceCommitPolicy({ repoId: 'r', context: 'merge', message: signedMessage })).rejects.toThrow(
      'Commit blocked by repository policy.',
    );
  });

  it('opens the save recovery and throws the error marked handled; needs a repository', async () => {
    await expect(usePolicy.getState().save(policyFromReply(null))).rejects.toThrow('Open a repository before editing policies.');
    const bridge = policyBridge({ enforce_dco: true });
    bridge.reply('rpc_policy_set', () => {
      throw 'disk full';
    });
    await usePolicy.getState().load('r');
    const error = await usePolicy
      .getState()
      .save({ ...policyFromReply(null), protectedBranches: ['main'] })
      .catch((e: unknown) => e);
    expect(isActionHandled(error)).toBe(true);
    const spec = useRecoveryDialog.getState().spec;
    expect(spec?.title).toBe('Policy settings could not be saved');
    expect(spec?.details).toContainEqual({ label: 'Protected branches', value: '1' });
    expect(usePolicy.getState().config.enforceDco).toBe(true);
  });
});
