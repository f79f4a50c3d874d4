// The security stage's rules and the two sections that must never write over the user's data: the
// trust form before a successful read, and the policy draft on a background reload; the hook diff
// and the activity log's export and clear.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeContext } from '../../src/shared/contexts';
import { useLayoutStore } from '../../src/shared/layout/layoutStore';
import { DEFAULT_POLICY } from '../../src/security/policy/policyModel';
import { useHooks } from '../../src/security/hooksStore';
import { useSecurity } from '../../src/security/securityStore';
import { normalizeTrust } from '../../src/security/trustSettings';
import { HooksSection } from '../../src/security/stage/HooksSection';
import { editPolicyDraft, hookDiffLines, syncPolicyDraft, trustScore } from '../../src/security/stage/securityModel';
import { useRepo } from '../../src/session/pageSession';
import { TrustSection } from '../../src/security/stage/TrustSection';
import { installFakeBridge } from './fakeBridge';

const key = (id: string) => ({ id, label: id, path: '' });
const none = { gpg: [], ssh: [], x509: [] };

describe('trust score', () => {
  it.each([
    ['TLS off, no keys, no CA', { disableCertValidation: true, useSystemCa: false }, none, 20, 'danger', ['tlsDisabled', 'noKeys', 'noCa']],
    ['only an X.509 key', {}, { ...none, x509: [key('x')] }, 80, 'warning', ['noKeys']],
    ['SSH key, no CA source', { useSystemCa: false }, { ...none, ssh: [key('s')] }, 90, 'success', ['noCa']],
    ['custom bundle counts as a CA source', { useSystemCa: false, caBundlePath: '/etc/ca.pem' }, { ...none, gpg: [key('g')] }, 100, 'success', ['clean']],
  ])('%s', (_name, trust, keys, score, tone, findings) => {
    const result = trustScore(normalizeTrust(trust), keys);
    expect(result.score).toBe(score);
    expect(result.tone).toBe(tone);
    expect(result.findings.map((finding) => finding.id)).toEqual(findings);
  });
});

describe('policy draft', () => {
  const stored = { ...DEFAULT_POLICY, protectedBranches: ['main'] };
  it('keeps an unsaved edit when the same repository reloads, and drops it on a switch', () => {
    let draft = syncPolicyDraft(undefined, 'r1', stored);
    draft = editPolicyDraft(draft, { requireSignedCommits: true, branchesText: ' main \n\nrelease/* ' });
    expect(draft.policy.protectedBranches).toEqual(['main', 'release/*']);
    const reloaded = syncPolicyDraft(draft, 'r1', { ...stored, enforceDco: true });
    expect(reloaded).toBe(draft);
    const switched = syncPolicyDraft(reloaded, 'r2', { ...DEFAULT_POLICY, allowedSigners: ['a <a@x>', 'b <b@x>'] });
    expect(switched.dirty).toBe(false);
    expect(switched.policy.requireSignedCommits).toBe(false);
    expect(switched.signersText).toBe('a <a@x>\nb <b@x>');
  });

  it('follows the store while nothing is edited', () => {
    const draft = syncPolicyDraft(undefined, 'r1', stored);
    expect(syncPolicyDraft(draft, 'r1', { ...stored, enforceDco: true }).policy.enforceDco).toBe(true);
  });
});

describe('trust form', () => {
  afterEach(() => useSecurity.setState({ loaded: false, error: null, loading: false, trust: normalizeTrust({}), keys: none }));

  const show = () =>
    render(
      <IntlProvider locale="en" messages={{}}>
        <BridgeContext.Provider value>
          <TrustSection bridgeReady />
        </BridgeContext.Provider>
      </IntlProvider>,
    );

  it('cannot be saved after a failed read, so defaults never overwrite the stored settings', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_security_get_trust', () => {
      throw 'Failed to read security/trust.json: Is a directory';
    });
    bridge.reply('rpc_security_list_keys', () => ({ gpg: [], ssh: [], x509: [] }));
    bridge.reply('rpc_security_get_agents', () => ({}));
    show();
    await screen.findByText(/Is a directory/);
    for (const button of screen.getAllByRole<HTMLButtonElement>('button', { name: 'Save' })) expect(button.disabled).toBe(true);
    fireEvent.submit(document.getElementById('trust-form')!);
    expect(bridge.calls.some((call) => call.name === 'rpc_security_set_trust')).toBe(false);
  });

  it('saves the loaded pins along with the edited proxy', async () => {
    const bridge = installFakeBridge();
    const pin = { host: 'git.example.com', port: 443, sha256: 'AB'.repeat(32) };
    bridge.reply('rpc_security_get_trust', () => ({ use_system_ca: true, pinned_certs: [pin], ca_bundle_path: '/corp/ca.pem' }));
    bridge.reply('rpc_security_list_keys', () => ({ ssh: [{ id: 'SHA256:k', label: 'laptop', path: '' }] }));
    bridge.reply('rpc_security_get_agents', () => ({ ssh_agent: { running: true, pid: 4242 } }));
    bridge.reply('rpc_security_set_trust', () => null);
    show();
    const save = screen.getAllByRole<HTMLButtonElement>('button', { name: 'Save' })[0];
    await waitFor(() => expect(save.disabled).toBe(false));
    fireEvent.change(screen.getByPlaceholderText('http://proxy.example.com:8080'), { target: { value: 'http://proxy.corp:3128' } });
    await act(async () => fireEvent.click(save));
    const sent = bridge.calls.find((call) => call.name === 'rpc_security_set_trust')!.args.config as Record<string, unknown>;
    expect(sent).toMatchObject({ ca_bundle_path: '/corp/ca.pem', proxy_url: 'http://proxy.corp:3128', pinned_certs: [pin] });
    expect(screen.getByTestId('trust-score').textContent).toContain('100/100');
    expect(screen.getByText(/#4242/)).toBeTruthy();
  });
});

describe('hook diff lines', () => {
  it.each([
    ['identical files', '--- original\n+++ modified\n', []],
    ['a changed line', '--- original\n+++ modified\n@@ -1,2 +1,2 @@\n #!/bin/sh\n-exit 1\n+exit 0\n', ['hunk', 'context', 'removed', 'added']],
    ['a body line that looks like a header stays', '--- original\n+++ modified\n@@ -1 +1 @@\n---- x\n++++ y\n', ['hunk', 'removed', 'added']],
  ])('%s', (_name, diff, kinds) => {
    expect(hookDiffLines(diff).map((line) => line.kind)).toEqual(kinds);
  });
});

describe('hooks section', () => {
  const hook = { kind: 1, name: 'pre-commit', path: '/r/.git/hooks/pre-commit', enabled: true, description: '', sample_available: true };
  afterEach(() => {
    useHooks.getState().clear();
    useRepo.setState({ repoId: null, path: null });
  });

  const show = () => {
    useRepo.setState({ repoId: 'r1', path: '/r' });
    return render(
      <IntlProvider locale="en" messages={{}}>
        <BridgeContext.Provider value>
          <HooksSection bridgeReady />
        </BridgeContext.Provider>
      </IntlProvider>,
    );
  };

  it('compares a hook with its sample and shows the diff as text', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_hooks_list', () => ({ hooks: [hook], samples: [] }));
    bridge.reply('rpc_hooks_list_audit', () => []);
    bridge.reply('rpc_hooks_diff', () => ({
      path: '/r/.git/hooks/pre-commit',
      sample_path: '/r/.git/hooks/pre-commit.sample',
      hook_exists: true,
      sample_exists: true,
      diff: '--- original\n+++ modified\n@@ -1 +1 @@\n-exit 1\n+echo <b>x</b>\n',
    }));
    useLayoutStore.getState().actions.setHooksPanelActiveTab('hooks');
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Compare with sample' }));
    const text = await screen.findByTestId('hooks-diff-text');
    expect(text.textContent).toContain('+echo <b>x</b>');
    expect(text.querySelector('b')).toBeNull();
    expect(bridge.calls.find((call) => call.name === 'rpc_hooks_diff')!.args).toEqual({ repoId: 'r1', hookName: 'pre-commit' });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByTestId('hooks-diff')).toBeNull();
  });

  it('exports the log, shows a refusal, and clears only after confirming', async () => {
    const bridge = installFakeBridge();
    let audit = [{ timestamp_unix: 1_700_000_000, event: 'hook_run', details_json: null }];
    let exportReply: () => unknown = () => '/run/audit/exports/hooks-audit-r1-1.jsonl';
    bridge.reply('rpc_hooks_list', () => ({ hooks: [hook], samples: [] }));
    bridge.reply('rpc_hooks_list_audit', () => audit);
    bridge.reply('rpc_hooks_export_audit', () => exportReply());
    bridge.reply('rpc_hooks_clear_audit', () => {
      audit = [];
      return null;
    });
    useLayoutStore.getState().actions.setHooksPanelActiveTab('audit');
    show();
    const exportButton = await screen.findByRole<HTMLButtonElement>('button', { name: 'Export log' });
    await waitFor(() => expect(exportButton.disabled).toBe(false));
    await act(async () => fireEvent.click(exportButton));
    expect((await screen.findByTestId('hooks-audit-exported')).textContent).toBe('Activity log exported to /run/audit/exports/hooks-audit-r1-1.jsonl.');

    exportReply = () => {
      throw 'hooks.audit.empty';
    };
    await act(async () => fireEvent.click(exportButton));
    await screen.findByText('No activity recorded.', { selector: '[role="alert"], div, p' });

    fireEvent.click(screen.getByRole('button', { name: 'Clear log' }));
    expect(bridge.calls.some((call) => call.name === 'rpc_hooks_clear_audit')).toBe(false);
    const dialog = await screen.findByRole('dialog');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Clear log' })));
    await waitFor(() => expect(useHooks.getState().audit).toEqual([]));
    expect(bridge.calls.filter((call) => call.name === 'rpc_hooks_clear_audit').map((call) => call.args)).toEqual([{ repoId: 'r1' }]);
    expect(exportButton.disabled).toBe(true);
  });
});
