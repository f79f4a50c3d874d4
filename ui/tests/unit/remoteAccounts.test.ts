import { describe, expect, it } from 'vitest';
import { remoteBindingLabel, useRemoteAccounts } from '../../src/security/credentials/remoteAccountsStore';
import { installFakeBridge } from './fakeBridge';

describe('remote accounts', () => {
  it('binds and unbinds a remote, refusing to clear a binding that does not exist', async () => {
    const bridge = installFakeBridge();
    let bindings: Array<Record<string, unknown>> = [];
    bridge.reply('rpc_repo_remote_account_bindings_list', () => bindings);
    bridge.reply('rpc_repo_remote_account_binding_set', (args) => {
      bindings = args.credentialId
        ? [{ remote_name: args.remoteName, provider_id: 'GitHub', host: 'GitHub.com/', credential_id: args.credentialId, credential_label: 'work' }]
        : [];
      return bindings;
    });
    const store = useRemoteAccounts.getState();
    await store.load('r');
    await expect(store.clearBinding('r', 'origin')).rejects.toThrow('No binding found for remote origin.');
    expect(bridge.calls.some((call) => call.name === 'rpc_repo_remote_account_binding_set')).toBe(false);
    const bound = await store.setBinding('r', 'origin', 'github', 'github.com', 'c1');
    expect(bound).toEqual([{ remoteName: 'origin', providerId: 'github', host: 'github.com', credentialId: 'c1', credentialLabel: 'work' }]);
    expect(remoteBindingLabel(bound[0])).toBe('GitHub / work');
    await store.clearBinding('r', 'origin');
    const cleared = bridge.calls.filter((call) => call.name === 'rpc_repo_remote_account_binding_set').at(-1)!.args;
    expect(cleared).toEqual({ repoId: 'r', remoteName: 'origin', providerId: 'github', host: 'github.com' });
    expect(useRemoteAccounts.getState().bindings).toEqual([]);
  });
});
