// Whether the credential vault, the open repository and its remote bindings are ready for
// authenticated work, and the small naming and preview rules of the add-remote form. Pure
// functions, shared by every screen that shows readiness.
import { formatMessage } from '../../shared/messages';

export type LoadStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface VaultReadiness {
  status: LoadStatus;
  available: boolean;
  message?: string;
  detail?: string;
}

export const IDLE_VAULT: VaultReadiness = { status: 'idle', available: false };

export type ReadinessTone = 'info' | 'success' | 'warning';

export interface VaultSummary {
  label: string;
  tone: ReadinessTone;
  message: string;
}

export const TRANSPORT_TEST_SESSION_REQUIRED = 'Git transport test requires the active repository session and path to be available.';

export function describeVaultReadiness(bridge: boolean, readiness: VaultReadiness): VaultSummary {
  const own = readiness.message?.trim() ? readiness.message : undefined;
  if (!bridge) {
    return {
      label: formatMessage({ id: 'remoteReadiness.vault.bridgeRequired', defaultMessage: 'Desktop bridge required' }),
      tone: 'warning',
      message: formatMessage({
        id: 'remoteReadiness.vault.bridgeRequiredMessage',
        defaultMessage: 'Credential actions require the desktop bridge. Launch the desktop application to save, reveal or remove secrets.',
      }),
    };
  }
  if (readiness.status === 'loading') {
    return {
      label: formatMessage({ id: 'remoteReadiness.vault.checking', defaultMessage: 'Checking vault' }),
      tone: 'info',
      message:
        own ?? formatMessage({ id: 'remoteReadiness.vault.checkingMessage', defaultMessage: 'Checking native secure storage for this desktop session.' }),
    };
  }
  if (readiness.available) {
    return {
      label: formatMessage({ id: 'remoteReadiness.vault.ready', defaultMessage: 'Vault ready' }),
      tone: 'success',
      message:
        own ??
        formatMessage({
          id: 'remoteReadiness.vault.readyMessage',
          defaultMessage: 'Native secure credential storage is available. Secrets will persist in the OS credential vault for this machine.',
        }),
    };
  }
  return {
    label: formatMessage({ id: 'remoteReadiness.vault.unavailable', defaultMessage: 'Vault unavailable' }),
    tone: 'warning',
    message:
      own ??
      formatMessage({
        id: 'remoteReadiness.vault.unavailableMessage',
        defaultMessage: 'Native secure credential storage is unavailable. Restore the OS keyring backend, then click Re-check vault.',
      }),
  };
}

export interface RepoAuthInput {
  bridge: boolean;
  vault: VaultReadiness;
  repoId: string | null | undefined;
  remoteCount: number;
  bindingStatus: LoadStatus;
  bindingCount: number;
}

export interface RepoAuthReadiness {
  ready: boolean;
  statusLabel: string;
  reason: string;
  coverageLabel: string;
}

export function coverageLabel(linked: number, remotes: number): string {
  if (remotes === 0) return formatMessage({ id: 'remoteReadiness.coverage.none', defaultMessage: '0 of 0 remotes linked' });
  return remotes === 1
    ? formatMessage({ id: 'remoteReadiness.coverage.one', defaultMessage: '{linked} of 1 remote linked' }, { linked })
    : formatMessage({ id: 'remoteReadiness.coverage.many', defaultMessage: '{linked} of {count} remotes linked' }, { linked, count: remotes });
}

export function describeRepoAuthReadiness(input: RepoAuthInput): RepoAuthReadiness {
  const { bridge, vault, repoId, remoteCount: m, bindingStatus, bindingCount: n } = input;
  const coverage = coverageLabel(n, m);
  const blocked = formatMessage({ id: 'remoteReadiness.auth.blocked', defaultMessage: 'Authentication blocked' });
  const checking = formatMessage({ id: 'remoteReadiness.auth.checking', defaultMessage: 'Checking authentication' });
  const readyLabel = formatMessage({ id: 'remoteReadiness.auth.ready', defaultMessage: 'Ready to authenticate' });
  const row = (ready: boolean, statusLabel: string, reason: string): RepoAuthReadiness => ({ ready, statusLabel, reason, coverageLabel: coverage });
  if (!bridge)
    return row(
      false,
      blocked,
      formatMessage({ id: 'remoteReadiness.auth.noBridge', defaultMessage: 'Launch the desktop app to inspect vault-backed authentication readiness.' }),
    );
  if (vault.status === 'loading')
    return row(
      false,
      checking,
      formatMessage({ id: 'remoteReadiness.vault.checkingMessage', defaultMessage: 'Checking native secure storage for this desktop session.' }),
    );
  if (!vault.available) {
    return row(
      false,
      blocked,
      formatMessage({
        id: 'remoteReadiness.auth.vaultUnavailable',
        defaultMessage: 'Native secure storage is unavailable. Re-enable the OS vault, then re-check authentication before testing remotes.',
      }),
    );
  }
  if (!repoId)
    return row(false, blocked, formatMessage({ id: 'remoteReadiness.auth.noRepo', defaultMessage: 'Open a repository workspace to inspect remote bindings.' }));
  if (m === 0)
    return row(
      false,
      blocked,
      formatMessage({ id: 'remoteReadiness.auth.noRemotes', defaultMessage: 'Add at least one remote before testing repository authentication.' }),
    );
  if (bindingStatus === 'loading')
    return row(false, checking, formatMessage({ id: 'remoteReadiness.auth.bindingsLoading', defaultMessage: 'Checking repository remote bindings.' }));
  if (bindingStatus === 'error')
    return row(
      false,
      blocked,
      formatMessage({ id: 'remoteReadiness.auth.bindingsFailed', defaultMessage: 'Repository remote bindings are unavailable right now.' }),
    );
  if (n === 0)
    return row(
      false,
      blocked,
      formatMessage({ id: 'remoteReadiness.auth.noBindings', defaultMessage: 'Link at least one vault credential to a repository remote.' }),
    );
  if (n < m) {
    const missing = m - n;
    const tail =
      missing === 1
        ? formatMessage({ id: 'remoteReadiness.auth.missingOne', defaultMessage: '1 remote still needs an account binding.' })
        : formatMessage({ id: 'remoteReadiness.auth.missingMany', defaultMessage: '{count} remotes still need an account binding.' }, { count: missing });
    return row(
      true,
      readyLabel,
      `${formatMessage({ id: 'remoteReadiness.auth.partial', defaultMessage: 'Authenticated operations are ready for linked remotes.' })} ${tail}`,
    );
  }
  return row(
    true,
    readyLabel,
    formatMessage({
      id: 'remoteReadiness.auth.allLinked',
      defaultMessage: 'Vault, repository and remote bindings are ready for authenticated Git and forge actions.',
    }),
  );
}

export interface RemoteAccountInput {
  bridge: boolean;
  vault: VaultReadiness;
  repoId: string | null | undefined;
  remoteName: string | null | undefined;
  bindingStatus: LoadStatus;
  hasBinding: boolean;
}

export interface RemoteAccountReadiness {
  ready: boolean;
  statusLabel: string;
  reason: string;
}

export function describeRemoteAccountReadiness(input: RemoteAccountInput): RemoteAccountReadiness {
  const remote = (input.remoteName ?? '').trim();
  const no = (statusLabel: string, reason: string): RemoteAccountReadiness => ({ ready: false, statusLabel, reason });
  if (!input.bridge) {
    return no(
      formatMessage({ id: 'remoteReadiness.vault.bridgeRequired', defaultMessage: 'Desktop bridge required' }),
      formatMessage({ id: 'remoteReadiness.account.noBridge', defaultMessage: 'Launch the desktop app to inspect saved-account readiness for this remote.' }),
    );
  }
  const checking = formatMessage({ id: 'remoteReadiness.account.checking', defaultMessage: 'Checking saved account' });
  if (input.vault.status === 'loading')
    return no(
      checking,
      formatMessage({ id: 'remoteReadiness.vault.checkingMessage', defaultMessage: 'Checking native secure storage for this desktop session.' }),
    );
  if (!input.vault.available) {
    return no(
      formatMessage({ id: 'remoteReadiness.vault.unavailable', defaultMessage: 'Vault unavailable' }),
      formatMessage({
        id: 'remoteReadiness.account.vaultUnavailable',
        defaultMessage: 'Native secure storage is unavailable, so Ostrel cannot rely on a saved remote account yet.',
      }),
    );
  }
  if (!input.repoId) {
    return no(
      formatMessage({ id: 'remoteReadiness.account.noRepo', defaultMessage: 'No repository open' }),
      formatMessage({ id: 'remoteReadiness.account.noRepoReason', defaultMessage: 'Open a repository workspace before publishing.' }),
    );
  }
  if (!remote) {
    return no(
      formatMessage({ id: 'remoteReadiness.account.selectRemote', defaultMessage: 'Select a remote' }),
      formatMessage({ id: 'remoteReadiness.account.selectRemoteReason', defaultMessage: 'Select a remote before reviewing saved-account readiness.' }),
    );
  }
  if (input.bindingStatus === 'loading')
    return no(
      checking,
      formatMessage({ id: 'remoteReadiness.account.bindingLoading', defaultMessage: 'Checking the saved account binding for {remote}.' }, { remote }),
    );
  if (input.bindingStatus === 'error') {
    return no(
      formatMessage({ id: 'remoteReadiness.account.bindingUnavailable', defaultMessage: 'Binding unavailable' }),
      formatMessage(
        { id: 'remoteReadiness.account.bindingFailed', defaultMessage: 'Ostrel could not load the saved account binding for {remote}.' },
        { remote },
      ),
    );
  }
  if (input.hasBinding) {
    return {
      ready: true,
      statusLabel: formatMessage({ id: 'remoteReadiness.account.ready', defaultMessage: 'Saved account ready' }),
      reason: formatMessage(
        {
          id: 'remoteReadiness.account.readyReason',
          defaultMessage: 'The selected remote {remote} has a saved account binding and the secure vault is available.',
        },
        { remote },
      ),
    };
  }
  return no(
    formatMessage({ id: 'remoteReadiness.account.needed', defaultMessage: 'Needs saved account' }),
    formatMessage(
      {
        id: 'remoteReadiness.account.neededReason',
        defaultMessage:
          'No saved Ostrel account is linked to {remote} yet. Git transport may still work through SSH or external helpers, but the app cannot validate or reuse a saved account for this remote.',
      },
      { remote },
    ),
  );
}

export function suggestRemoteName(existing: readonly string[]): string {
  const taken = new Set(existing.map((name) => name.trim()).filter((name) => name !== ''));
  if (!taken.has('origin')) return 'origin';
  if (!taken.has('upstream')) return 'upstream';
  for (let number = 2; ; number += 1) {
    const name = `origin-${number}`;
    if (!taken.has(name)) return name;
  }
}

export interface RemoteUrlPreview {
  transport: string;
  host: string;
}

export function describeRemoteUrl(url: string): RemoteUrlPreview {
  const text = url.trim();
  if (!text) {
    const pending = formatMessage({ id: 'remote.add.pending', defaultMessage: 'Pending' });
    return { transport: pending, host: pending };
  }
  if (text.startsWith('git@')) {
    const rest = text.slice(4);
    const colon = rest.indexOf(':');
    const host = colon >= 0 ? rest.slice(0, colon) : '';
    return { transport: 'SSH', host: host || formatMessage({ id: 'remote.add.sshHost', defaultMessage: 'SSH host' }) };
  }
  try {
    const parsed = new URL(text);
    if (parsed.protocol && parsed.host) return { transport: parsed.protocol.replace(/:$/, '').toUpperCase(), host: parsed.host };
  } catch {
    // Not an address: a local path or an scp-like form other than git@.
  }
  return {
    transport: formatMessage({ id: 'remote.add.gitTransport', defaultMessage: 'Git' }),
    host: formatMessage({ id: 'remote.add.customHost', defaultMessage: 'Custom host' }),
  };
}
