// The security stage's rules and the two sections that must never write over the user's data: the
// trust form before a successful read, and the policy draft on a background reload.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import { BridgeContext } from '../../src/root/contexts';
import { DEFAULT_POLICY } from '../../src/policy/policyModel';
import { useSecurity } from '../../src/security/securityStore';
import { normalizeTrust } from '../../src/security/trustSettings';
import { editPolicyDraft, syncPolicyDraft, trustScore } from '../../src/securityStage/securityModel';
import { TrustSection } from '../../src/securityStage/TrustSection';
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
