// The security stage, the integrations section and the remote manager over a scripted bridge that
// keeps a small vault, trust file, key list, hooks and remote bindings in memory. Labels, hook
// names and audit events carry markup and right-to-left marks. `window.securitySheet` records the
// calls and exposes the command log for the secret scans. "?trust=fail" makes the trust read fail.
import { useEffect, useState } from 'react';
import { useCommandLogStore } from '../../../src/bridge/commandLog';
import { IntegrationSettings } from '../../../src/settings/integrations/IntegrationSettings';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import RemoteManagerHost from '../../../src/remote/manager/RemoteManagerHost';
import { SecurityStageContent } from '../../../src/frame/stages/SecurityStageContent';
import { useRepo } from '../../../src/session/pageSession';

export interface SecuritySheetControl {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  commandLog(): string;
}

declare global {
  interface Window {
    securitySheet: SecuritySheetControl;
  }
}

interface Stored {
  id: string;
  label: string;
  username: string;
  kind: number;
  service: string;
  host: string;
  secret: string;
  created_at_unix: number;
  updated_at_unix: number;
}

export function installSecuritySheetBridge() {
  const params = new URLSearchParams(window.location.search);
  const control: SecuritySheetControl = { calls: [], commandLog: () => JSON.stringify(useCommandLogStore.getState()) };
  window.securitySheet = control;
  let next = 3;
  const vault: Stored[] = [
    {
      id: 'c1',
      label: 'Work <b>GitHub</b>',
      username: 'ada',
      kind: 1,
      service: 'github',
      host: 'github.com',
      secret: 'ghp_firstSecret0001',
      created_at_unix: 1_700_000_000,
      updated_at_unix: 1_700_100_000,
    },
    {
      id: 'c2',
      label: '\u202Eorp token',
      username: 'ops@corp.example',
      kind: 4,
      service: '',
      host: '',
      secret: 'other-secret-0002',
      created_at_unix: 1_700_000_000,
      updated_at_unix: 1_700_000_000,
    },
  ];
  let preferences = [{ provider_id: 'github', host: 'github.com', credential_id: 'c1' }];
  let bindings = [{ remote_name: 'origin', provider_id: 'github', host: 'github.com', credential_id: 'c1', credential_label: 'Work <b>GitHub</b>' }];
  const keys = { gpg: [] as unknown[], ssh: [{ id: 'SHA256:abc', label: 'Laptop <i>key</i>', path: '/home/ada/.ssh/id_ed25519.pub' }], x509: [] as unknown[] };
  const hooks = [
    { kind: 1, name: 'pre-commit', path: '.git/hooks/pre-commit', enabled: true, description: 'Lint <script>alert(1)</script>' },
    { kind: 2, name: 'pre-push', path: '.git/hooks/pre-push', enabled: false, description: '' },
  ];
  const entry = (record: Stored) => {
    const { secret: _secret, ...rest } = record;
    return rest;
  };
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    rpc_credentials_storage_status: () => ({ available: true, message: '', detail: 'Secret Service (gnome-keyring)' }),
    rpc_credentials_list: () => vault.map(entry),
    rpc_credentials_reveal: (args) => {
      const found = vault.find((record) => record.id === args.id);
      if (!found) throw 'credential not found';
      return { entry: entry(found), secret: found.secret };
    },
    rpc_credentials_save: (args) => {
      const input = args.input as Stored;
      const now = 1_700_200_000;
      const existing = vault.find((record) => record.id === input.id);
      if (existing) {
        Object.assign(existing, { ...input, updated_at_unix: now });
        return entry(existing);
      }
      const created = { ...input, id: `c${next++}`, created_at_unix: now, updated_at_unix: now };
      vault.unshift(created);
      return entry(created);
    },
    rpc_credentials_delete: (args) => {
      const at = vault.findIndex((record) => record.id === args.id);
      const [removed] = vault.splice(at, 1);
      return entry(removed);
    },
    rpc_forge_accounts_list_preferences: () => preferences,
    rpc_forge_accounts_set_default: (args) => {
      preferences = preferences.filter((pref) => !(pref.provider_id === args.providerId && pref.host === args.host));
      if (args.credentialId) preferences.push({ provider_id: String(args.providerId), host: String(args.host), credential_id: String(args.credentialId) });
      return preferences;
    },
    rpc_forge_accounts_test: (args) => ({
      provider_id: args.providerId,
      host: args.host,
      account_hint: 'ada',
      message: `Authenticated to ${String(args.host)} as ada.`,
    }),
    rpc_repo_remote_account_bindings_list: () => bindings,
    rpc_repo_remote_account_binding_set: (args) => {
      bindings = bindings.filter((binding) => binding.remote_name !== args.remoteName);
      if (args.credentialId)
        bindings.push({
          remote_name: String(args.remoteName),
          provider_id: String(args.providerId),
          host: String(args.host),
          credential_id: String(args.credentialId),
          credential_label: 'linked',
        });
      return bindings;
    },
    rpc_repo_remote_account_test: (args) => ({ message: `Forge API accepted the token for ${String(args.remoteName)}.` }),
    rpc_repo_remote_transport_test: () => ({ message: 'git ls-remote authenticated.' }),
    rpc_security_get_trust: () => {
      if (params.get('trust') === 'fail') throw 'Failed to read security/trust.json: Is a directory (os error 21)';
      return {
        ca_bundle_path: '/etc/corp/ca.pem',
        use_system_ca: true,
        proxy_url: null,
        use_system_proxy: true,
        disable_cert_validation: false,
        pinned_certs: [{ host: 'git.corp.example', port: 443, sha256: 'AB'.repeat(32) }],
      };
    },
    rpc_security_set_trust: () => null,
    rpc_security_list_keys: () => keys,
    rpc_security_add_key: () => null,
    rpc_security_remove_key: () => null,
    rpc_security_get_agents: () => ({ ssh_agent: { running: true, pid: 31337 }, gpg_agent: { running: false } }),
    rpc_policy_get: () => ({
      policy: {
        require_signed_commits: true,
        require_signed_tags: false,
        enforce_dco: true,
        allow_unsigned_merges: true,
        allowed_signers: ['Ada <ada@example.com>'],
        protected_branches: ['main'],
      },
    }),
    rpc_policy_get_enforcement: () => ({ commit_hook_installed: true, pre_push_hook_installed: false }),
    rpc_policy_validate_commit: () => ({ allow: false, violations: [{ code: 'unsigned', message: 'Commit must be signed <b>now</b>.', hint: '' }] }),
    rpc_hooks_list: () => ({
      hooks,
      has_pre_commit_config: true,
      pre_commit_path: '.pre-commit-config.yaml',
      samples: [{ id: 'commit-msg-lint', name: 'Commit message lint', description: 'Checks the subject line.' }],
    }),
    rpc_hooks_list_audit: () => [{ timestamp_unix: 1_700_000_000, event: 'hook_run <img src=x onerror=alert(1)>', details_json: '{}' }],
    rpc_hooks_run: () => ({ success: false, exit_code: 1, stdout: '', stderr: 'lint failed: <b>src/a.ts</b>', duration_ms: 42 }),
    rpc_hooks_set_enabled: (args) => ({ ...hooks.find((hook) => hook.kind === args.kind), enabled: args.enabled }),
    rpc_repo_get_config: (args) =>
      args.repoId
        ? { user_name: '', user_email: 'ada@repo.example', signing_format: 'gpg', user_name_origin: 'global', user_email_origin: 'repository' }
        : { user_name: 'Ada Lovelace', user_email: 'ada@example.com', signing_format: ' OpenPGP ', user_name_origin: 'global', user_email_origin: 'global' },
    rpc_repo_set_config: (args) => ({ user_name: args.userName, user_email: args.userEmail, signing_format: args.signingFormat }),
    'shell:open_url': () => null,
  };
  window.__OSTREL_BRIDGE__ = {
    invoke(name: string, args: Record<string, unknown>) {
      control.calls.push({ name, args });
      const answer = answers[name];
      try {
        return Promise.resolve(answer ? answer(args) : null);
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen: () => () => {},
  };
}

export function SecuritySheet() {
  const part = new URLSearchParams(window.location.search).get('part');
  const [ready, setReady] = useState(false);
  useEffect(() => {
    useRepo.setState({
      repoId: 'sheet',
      path: '/work/app',
      head: 'refs/heads/main',
      remotes: [
        { name: 'origin', urls: ['https://github.com/team/app.git'] },
        { name: 'fork<b>', urls: ['https://github.com/ada/app.git', 'git@github.com:ada/app.git'] },
      ],
    });
    setReady(true);
  }, []);
  if (!ready) return null;
  return (
    <div data-sheet="security" className="h-full overflow-auto bg-bg text-text">
      {part === 'integrations' ? (
        <div className="mx-auto max-w-6xl p-6">
          <IntegrationSettings />
        </div>
      ) : (
        <SecurityStageContent />
      )}
      <RemoteManagerHost />
      <RecoveryDialog />
    </div>
  );
}
