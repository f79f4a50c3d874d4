// The security and hook stores: a failed read keeps what was shown, failures open their recovery,
// and hook replies for a repository no longer shown are dropped.
import { afterEach, describe, expect, it } from 'vitest';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { auditFromReply, useHooks } from '../../src/security/hooksStore';
import { useSecurity } from '../../src/security/securityStore';
import { normalizeTrust } from '../../src/security/trustSettings';
import { installFakeBridge } from './fakeBridge';

afterEach(() => {
  useHooks.getState().clear();
  useRecoveryDialog.getState().close();
  useSecurity.setState({ loaded: false, error: null, trust: normalizeTrust({}), keys: { gpg: [], ssh: [], x509: [] } });
});

describe('security store', () => {
  it('keeps the shown settings when a later read fails, and no longer counts as loaded', async () => {
    const bridge = installFakeBridge();
    let broken = false;
    bridge.reply('rpc_security_get_trust', () => {
      if (broken) throw 'permission denied';
      return { proxy_url: 'http://proxy:3128', use_system_proxy: false };
    });
    bridge.reply('rpc_security_list_keys', () => ({ gpg: [{ id: 'ABCD', label: 'work' }], ssh: 'not a list' }));
    bridge.reply('rpc_security_get_agents', () => ({ gpg_agent: { running: true, pid: 7 } }));
    await useSecurity.getState().load();
    expect(useSecurity.getState()).toMatchObject({
      loaded: true,
      keys: { gpg: [{ id: 'ABCD', label: 'work', path: '' }], ssh: [], x509: [] },
      agents: { ssh: { running: false }, gpg: { running: true, pid: 7 } },
    });
    broken = true;
    await useSecurity.getState().load();
    expect(useSecurity.getState()).toMatchObject({
      loaded: false,
      error: 'permission denied',
      trust: { proxyUrl: 'http://proxy:3128', useSystemProxy: false },
    });
  });

  it.each([
    ['saveTrust', () => useSecurity.getState().saveTrust(normalizeTrust({ disable_cert_validation: true })), 'security-trust-save', 'TLS validation disabled'],
    ['addKey', () => useSecurity.getState().addKey('ssh', { id: 'SHA256:x', label: 'laptop', path: '' }), 'security-key-add', 'SSH'],
    ['removeKey', () => useSecurity.getState().removeKey('gpg', 'ABCD'), 'security-key-remove', 'GPG'],
  ])('%s failure opens its recovery and changes nothing', async (_name, run, action, detail) => {
    const bridge = installFakeBridge();
    for (const name of ['rpc_security_set_trust', 'rpc_security_add_key', 'rpc_security_remove_key']) {
      bridge.reply(name, () => {
        throw 'disk full';
      });
    }
    const before = useSecurity.getState().keys;
    const failure = await run().catch((error: unknown) => error);
    expect(isActionHandled(failure)).toBe(true);
    const spec = useRecoveryDialog.getState().spec!;
    expect(spec.action).toBe(action);
    expect(spec.details.map((row) => row.value)).toContain(detail);
    expect(useSecurity.getState().keys).toBe(before);
  });
});

describe('hooks store', () => {
  it('drops a run result that arrives after another repository is shown', async () => {
    const bridge = installFakeBridge();
    let finish: (value: unknown) => void = () => {};
    bridge.reply('rpc_hooks_list', () => ({ hooks: [{ kind: 1, name: 'pre-commit', enabled: true }] }));
    bridge.reply('rpc_hooks_run', () => new Promise((resolve) => (finish = resolve)));
    await useHooks.getState().load('r1');
    const running = useHooks.getState().run('r1', 1);
    await useHooks.getState().load('r2');
    finish({ exit_code: 0, stdout: 'from r1' });
    await running;
    expect(useHooks.getState().execution).toBeUndefined();
  });

  it('refuses actions without a repository before calling the application', async () => {
    const bridge = installFakeBridge();
    await useHooks.getState().toggle(null, 1, true);
    expect(useHooks.getState().error).toBe('hooks.error.repoRequired');
    expect(bridge.calls).toEqual([]);
  });

  it('reads audit lines, keeping unparsable details as raw text only', () => {
    expect(
      auditFromReply([
        { timestamp_unix: 5, event: 'run', details_json: '{"exit":1}' },
        { timestamp_unix: 6, event: 'x', details_json: '{oops' },
      ]),
    ).toEqual([
      { timestamp: 5, event: 'run', details: { exit: 1 }, raw: '{"exit":1}' },
      { timestamp: 6, event: 'x', raw: '{oops' },
    ]);
  });
});
