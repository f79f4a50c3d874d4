// Forge accounts: one card per provider with its saved accounts and a form to add or edit one.
// Tokens live only in the masked field of the open form; a token revealed to edit an account goes
// straight into that field and is wiped when the form closes or this section goes away.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { hasBridge } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import {
  buildForgeCredentialInput,
  FORGE_PROVIDERS,
  isBoundAccount,
  normalizeHostAndPort,
  type AccountPreference,
  type ForgeAccount,
} from '../../session/credentials/forgeAccounts';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT, Note } from '../../shared/dialogs/DialogSections';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { StatusLine, type RowStatus } from '../../security';
import { useRepo } from '../../session/pageSession';
import { writeClipboard } from '../../shared/clipboard';
import { LtrData, WrittenText } from '../../shared/DataText';
import { formatMessage } from '../../shared/messages';
import { SecretInput, type SecretInputHandle } from '../../security';
import { preferencesFromReply } from '../../security';
import {
  accountsOfProvider,
  defaultsAfterSave,
  disconnectAccount,
  FORGE_ACCOUNT_PROVIDERS,
  isOpenableUrl,
  isRepositoryScoped,
  planDisconnect,
  resolveTokenPage,
  type ForgeAccountProvider,
} from './forgeAccountsModel';

const M = {
  eyebrow: { id: 'settings.integrations.forgeAccounts.eyebrow', defaultMessage: 'Forge Accounts' },
  title: { id: 'settings.integrations.forgeAccounts.title', defaultMessage: 'Multiple accounts per provider, one default per host' },
  description: {
    id: 'settings.integrations.forgeAccounts.description',
    defaultMessage:
      'Tokens are stored in the OS vault. The default badge marks which account Ostrel will prefer for that provider and host when several saved accounts are available. Use Make default on an account card to change the preference.',
  },
  accountOne: { id: 'settings.integrations.provider.accountCount.one', defaultMessage: '1 account' },
  accountMany: { id: 'settings.integrations.provider.accountCount.many', defaultMessage: '{count} accounts' },
  scopes: { id: 'settings.integrations.provider.requiredScopes', defaultMessage: 'Required scopes for the default cloud host:' },
  addAccount: { id: 'settings.integrations.action.addAccount', defaultMessage: 'Add account' },
  cancel: { id: 'settings.integrations.action.cancel', defaultMessage: 'Cancel' },
  defaultFor: { id: 'settings.integrations.account.defaultForHost', defaultMessage: 'Default for {host}' },
  legacy: { id: 'settings.integrations.account.legacyEntry', defaultMessage: 'Legacy entry' },
  noLogin: { id: 'settings.integrations.account.noLoginHint', defaultMessage: 'No login hint saved' },
  makeDefault: { id: 'settings.integrations.action.makeDefault', defaultMessage: 'Make default' },
  edit: { id: 'settings.integrations.action.edit', defaultMessage: 'Edit' },
  copyToken: { id: 'settings.integrations.action.copyToken', defaultMessage: 'Copy token' },
  disconnect: { id: 'settings.integrations.action.disconnect', defaultMessage: 'Disconnect' },
  host: { id: 'settings.integrations.form.host', defaultMessage: 'Host' },
  accountLabel: { id: 'settings.integrations.form.accountLabel', defaultMessage: 'Account label' },
  pat: { id: 'settings.integrations.form.personalAccessToken', defaultMessage: 'Personal access token' },
  tokenPlaceholder: { id: 'settings.integrations.form.tokenPlaceholder', defaultMessage: 'Paste the token stored in the OS vault' },
  secretHint: { id: 'settings.integrations.form.secretRequiredHint', defaultMessage: 'Secret required before Test account or Save account can run.' },
  secretBefore: {
    id: 'settings.integrations.form.secretRequiredBeforeActions',
    defaultMessage: 'Paste a {provider} personal access token before testing or saving this account.',
  },
  fallbackAccount: { id: 'settings.integrations.provider.fallbackAccount', defaultMessage: '{provider} account' },
  updatingRecord: {
    id: 'settings.integrations.form.updatingVaultRecord',
    defaultMessage: 'Updating {label} will keep the same vault record id while refreshing its provider metadata for {host}.',
  },
  newRecord: {
    id: 'settings.integrations.form.newVaultRecord',
    defaultMessage: 'The vault record will use the label {label} and keep the provider metadata for {host} outside the repository.',
  },
  remoteHint: {
    id: 'settings.integrations.form.remoteValidationHint',
    defaultMessage:
      'Save this account first, then open Remotes & Accounts to link it to the target remote and use Validate forge access or Test Git transport on the real repository path. {providerNote} {repoNote}',
  },
  azureScoped: { id: 'settings.integrations.form.azureScoped', defaultMessage: 'Azure DevOps validation is repository-scoped.' },
  bitbucketScoped: { id: 'settings.integrations.form.bitbucketScoped', defaultMessage: 'Self-hosted Bitbucket validation is repository-scoped.' },
  openRepoFirst: {
    id: 'settings.integrations.form.openRepoFirst',
    defaultMessage: 'Open a repository first if you still need to create or inspect remote bindings.',
  },
  generate: { id: 'settings.integrations.token.generate', defaultMessage: 'Generate token' },
  openSettings: { id: 'settings.integrations.token.openSettings', defaultMessage: 'Open token settings' },
  directHelp: { id: 'settings.integrations.token.directHelp', defaultMessage: 'Opens {provider} token creation page with suggested scopes: {scopes}.' },
  settingsHelp: {
    id: 'settings.integrations.token.settingsHelp',
    defaultMessage: 'Opens the token settings area for {host}. Server editions and versions can differ; create a PAT there with: {scopes}.',
  },
  settingsTitle: {
    id: 'settings.integrations.token.settingsTitle',
    defaultMessage: 'Token settings pages can vary by server/version. Ostrel will open {url}.',
  },
  popupBlocked: { id: 'settings.integrations.token.popupBlocked', defaultMessage: 'The browser blocked the token page popup.' },
  notOpenable: { id: 'settings.integrations.token.notOpenable', defaultMessage: 'Only https addresses (or http on this machine) are opened.' },
  testing: { id: 'settings.integrations.action.testing', defaultMessage: 'Testing...' },
  testAccount: { id: 'settings.integrations.action.testAccount', defaultMessage: 'Test account' },
  updateAccount: { id: 'settings.integrations.action.updateAccount', defaultMessage: 'Update account' },
  saveAccount: { id: 'settings.integrations.action.saveAccount', defaultMessage: 'Save account' },
  requiredSave: {
    id: 'settings.integrations.secretRequired.save',
    defaultMessage: 'Secret required: paste a {provider} personal access token before saving this account.',
  },
  requiredTest: {
    id: 'settings.integrations.secretRequired.test',
    defaultMessage: 'Secret required: paste a {provider} personal access token before testing this account.',
  },
  testingAccount: { id: 'settings.integrations.test.testingAccount', defaultMessage: 'Testing {provider} account for {host}...' },
  saved: { id: 'settings.integrations.toast.accountSaved', defaultMessage: '{provider} account saved in the credential vault.' },
  updated: { id: 'settings.integrations.toast.accountUpdated', defaultMessage: '{provider} account updated in the credential vault.' },
  unableLoad: { id: 'settings.integrations.toast.unableLoadToken', defaultMessage: 'Unable to load the saved token for editing: {error}' },
  removed: { id: 'settings.integrations.toast.accountRemoved', defaultMessage: '{provider} account removed from the vault.' },
  copied: { id: 'settings.integrations.toast.tokenCopied', defaultMessage: 'Token copied to the clipboard.' },
  unableCopy: { id: 'settings.integrations.toast.unableCopyToken', defaultMessage: 'Unable to copy token: {error}' },
  openCopied: {
    id: 'settings.integrations.toast.openTokenCopied',
    defaultMessage: 'Unable to open the token page. The URL was copied to the clipboard: {error}',
  },
  openManual: { id: 'settings.integrations.toast.openTokenManual', defaultMessage: 'Unable to open the token page: {error}. Open this URL manually: {url}' },
  disconnectTitle: { id: 'settings.integrations.disconnect.title', defaultMessage: 'Disconnect forge account' },
  disconnectDescription: { id: 'settings.integrations.disconnect.description', defaultMessage: 'Remove {account} for {host} from the local credential vault?' },
} satisfies Record<string, MessageDescriptor>;

const DESCRIPTIONS: Record<string, MessageDescriptor> = {
  github: {
    id: 'settings.integrations.provider.github.description',
    defaultMessage: 'Pull requests, reviews and Actions share the same vault-backed account selection.',
  },
  gitlab: {
    id: 'settings.integrations.provider.gitlab.description',
    defaultMessage: 'Merge requests and pipelines can reuse the default GitLab account for this host.',
  },
  gitea: {
    id: 'settings.integrations.provider.gitea.description',
    defaultMessage: 'Self-hosted Gitea instances can keep a stable account per host while preserving the same credential flow as the other forge providers.',
  },
  bitbucket: {
    id: 'settings.integrations.provider.bitbucket.description',
    defaultMessage: 'Bitbucket app passwords need the matching username so HTTP Git operations stay reliable.',
  },
  azure: {
    id: 'settings.integrations.provider.azure.description',
    defaultMessage: 'Azure Repos can use a default PAT per host while keeping repository identity separate.',
  },
};

interface FormValues {
  host: string;
  accountLabel: string;
  username: string;
  credentialId?: string;
  originalHost: string;
}

const freshForm = (provider: ForgeAccountProvider): FormValues => ({ host: provider.defaultHost, accountLabel: '', username: '', originalHost: '' });

/** Opens an address with the shell's opener, or in a new window outside the desktop application. */
export async function openExternalPage(url: string): Promise<void> {
  if (!isOpenableUrl(url)) throw new Error(formatMessage(M.notOpenable));
  if (hasBridge()) {
    await sendCommand('shell:open_url', { url });
    return;
  }
  const opened = window.open(url, '_blank', 'noopener,noreferrer');
  if (!opened) throw new Error(formatMessage(M.popupBlocked));
}

export function ForgeAccountsSection({
  preferences,
  onPreferences,
  vaultBlockedReason,
}: {
  preferences: AccountPreference[];
  onPreferences(list: AccountPreference[]): void;
  vaultBlockedReason: string | undefined;
}) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const credentials = useCredentials((state) => state.items);
  const repoId = useRepo((state) => state.repoId);
  const [openProvider, setOpenProvider] = useState<string | null>(null);
  const [forms, setForms] = useState<Record<string, FormValues>>(() =>
    Object.fromEntries(FORGE_ACCOUNT_PROVIDERS.map((provider) => [provider.id, freshForm(provider)])),
  );
  const [statuses, setStatuses] = useState<Record<string, RowStatus & { host?: string; accountHint?: string }>>({});
  const [tokenEmpty, setTokenEmpty] = useState(true);
  const [testing, setTesting] = useState(false);
  const [disconnecting, setDisconnecting] = useState<ForgeAccount | null>(null);
  const token = useRef<SecretInputHandle>(null);
  // What the token field gets once the opened form has rendered: a revealed token, or nothing.
  const pendingToken = useRef<string | undefined>(undefined);
  const [formGeneration, setFormGeneration] = useState(0);
  const toast = useToastStore.getState();
  const actionsEnabled = vaultBlockedReason === undefined;

  // The token field is wiped by its own unmount; this drops any form state tied to it as well.
  useEffect(() => () => token.current?.wipe(), []);

  const setForm = (id: string, values: FormValues) => setForms((old) => ({ ...old, [id]: values }));
  const closeForm = (provider: ForgeAccountProvider) => {
    token.current?.wipe();
    setForm(provider.id, freshForm(provider));
    setOpenProvider(null);
  };
  const openForm = (provider: ForgeAccountProvider, values: FormValues, secret?: string) => {
    setForm(provider.id, values);
    setOpenProvider(provider.id);
    setStatuses((old) => ({ ...old, [provider.id]: undefined as never }));
    pendingToken.current = secret;
    setFormGeneration((value) => value + 1);
  };

  useEffect(() => {
    const secret = pendingToken.current;
    pendingToken.current = undefined;
    if (secret === undefined) token.current?.wipe();
    else token.current?.fill(secret);
  }, [formGeneration]);

  async function setDefault(provider: ForgeAccountProvider, host: string, credentialId?: string) {
    const reply = await sendCommand('rpc_forge_accounts_set_default', { providerId: provider.id, host, ...(credentialId ? { credentialId } : {}) });
    const list = preferencesFromReply(reply);
    onPreferences(list);
    return list;
  }

  async function save(provider: ForgeAccountProvider, event: FormEvent) {
    event.preventDefault();
    const values = forms[provider.id];
    const host = normalizeHostAndPort(values.host) || provider.defaultHost;
    const secret = (token.current?.read() ?? '').trim();
    if (!secret) {
      setStatuses((old) => ({ ...old, [provider.id]: { tone: 'error', message: f(M.requiredSave, { provider: provider.name }), host } }));
      return;
    }
    const forgeProvider = FORGE_PROVIDERS.find((entry) => entry.id === provider.id)!;
    const accountsBefore = accountsOfProvider(credentials, provider.id, preferences);
    try {
      const saved = await useCredentials
        .getState()
        .save(buildForgeCredentialInput(forgeProvider, host, values.accountLabel, values.username, secret, values.credentialId));
      let current = preferences;
      for (const change of defaultsAfterSave({
        providerId: provider.id,
        host,
        originalHost: values.originalHost,
        editedId: values.credentialId,
        savedId: saved.id,
        preferences: current,
        accountsBefore,
      })) {
        current = await setDefault(provider, change.host, change.credentialId);
      }
      closeForm(provider);
      toast.success(values.credentialId ? f(M.updated, { provider: provider.name }) : f(M.saved, { provider: provider.name }));
    } catch (failure) {
      if (!isActionHandled(failure)) toast.error(errorText(failure));
    }
  }

  async function test(provider: ForgeAccountProvider) {
    const values = forms[provider.id];
    const host = normalizeHostAndPort(values.host) || provider.defaultHost;
    const secret = (token.current?.read() ?? '').trim();
    const put = (status: RowStatus & { host?: string; accountHint?: string }) => setStatuses((old) => ({ ...old, [provider.id]: status }));
    if (!secret) {
      put({ tone: 'error', message: f(M.requiredTest, { provider: provider.name }), host });
      return;
    }
    setTesting(true);
    put({ tone: 'loading', message: f(M.testingAccount, { provider: provider.name, host }), host });
    try {
      const reply =
        (await (sendCommand('rpc_forge_accounts_test', {
          providerId: provider.id,
          host,
          ...(values.username.trim() ? { username: values.username.trim() } : {}),
          secret,
        }) as Promise<Record<string, unknown>>)) ?? {};
      put({ tone: 'success', message: String(reply.message ?? ''), host: String(reply.host ?? host), accountHint: String(reply.account_hint ?? '') });
    } catch (failure) {
      put({ tone: 'error', message: errorText(failure), host });
    } finally {
      setTesting(false);
    }
  }

  async function edit(provider: ForgeAccountProvider, account: ForgeAccount) {
    try {
      const reply = await (sendCommand('rpc_credentials_reveal', { id: account.credential.id }) as Promise<{ secret?: unknown }>);
      const secret = typeof reply?.secret === 'string' ? reply.secret : '';
      openForm(
        provider,
        { host: account.host, accountLabel: account.accountLabel, username: account.username, credentialId: account.credential.id, originalHost: account.host },
        secret,
      );
    } catch (failure) {
      toast.error(f(M.unableLoad, { error: errorText(failure) }));
    }
  }

  async function copyToken(account: ForgeAccount) {
    try {
      const reply = await (sendCommand('rpc_credentials_reveal', { id: account.credential.id }) as Promise<{ secret?: unknown }>);
      await writeClipboard(typeof reply?.secret === 'string' ? reply.secret : '');
      toast.success(f(M.copied));
    } catch (failure) {
      toast.error(f(M.unableCopy, { error: errorText(failure) }));
    }
  }

  async function openTokenPage(url: string) {
    try {
      await openExternalPage(url);
    } catch (failure) {
      const error = errorText(failure);
      try {
        await writeClipboard(url);
        toast.error(f(M.openCopied, { error }));
      } catch {
        toast.error(f(M.openManual, { error, url }));
      }
    }
  }

  return (
    <div className="flex flex-col gap-4" data-testid="forge-accounts">
      <header>
        <p className="text-xs font-semibold tracking-wide text-accent uppercase">{f(M.eyebrow)}</p>
        <h3 className="text-base font-semibold">{f(M.title)}</h3>
        <p className="text-sm text-text-muted">{f(M.description)}</p>
      </header>
      {FORGE_ACCOUNT_PROVIDERS.map((provider) => {
        const accounts = accountsOfProvider(credentials, provider.id, preferences);
        const open = openProvider === provider.id;
        const values = forms[provider.id];
        const status = statuses[provider.id];
        const formHost = normalizeHostAndPort(values.host) || provider.defaultHost;
        const label = values.accountLabel.trim() || values.username.trim() || f(M.fallbackAccount, { provider: provider.name });
        const scoped = isRepositoryScoped(provider, values.host);
        const page = resolveTokenPage(provider, values.host);
        const blocked = !actionsEnabled ? vaultBlockedReason : tokenEmpty ? f(M.secretBefore, { provider: provider.name }) : undefined;
        return (
          <section key={provider.id} data-provider={provider.id} className="flex flex-col gap-3 rounded-lg border border-border p-3 text-sm">
            <div className="flex flex-wrap items-center gap-2">
              <span className={`font-semibold ${accounts.length === 0 ? 'text-text-muted' : ''}`}>{provider.name}</span>
              <LtrData className="rounded-full border border-border px-2 py-0.5 text-xs">{provider.defaultHost}</LtrData>
              <span className="rounded-full border border-border px-2 py-0.5 text-xs">
                {accounts.length === 1 ? f(M.accountOne) : f(M.accountMany, { count: accounts.length })}
              </span>
              {provider.features.map((feature) => (
                <span key={feature} className="rounded bg-surface-muted px-1.5 text-xs">
                  {feature}
                </span>
              ))}
              <span className="grow" />
              <button
                type="button"
                className={open ? BUTTON_NEUTRAL : BUTTON_OUTLINE_ACCENT}
                onClick={() => (open ? closeForm(provider) : openForm(provider, freshForm(provider)))}
              >
                {open ? f(M.cancel) : f(M.addAccount)}
              </button>
            </div>
            <p className="text-text-muted">{f(DESCRIPTIONS[provider.id])}</p>
            <p className="text-xs text-text-muted">
              {f(M.scopes)} {provider.scopes.join(', ')}
            </p>
            {accounts.map((account) => {
              const isDefault = isBoundAccount(preferences, account.providerId, account.host, account.credential.id);
              return (
                <div
                  key={account.credential.id}
                  data-account={account.credential.id}
                  className="flex flex-wrap items-center justify-between gap-2 rounded border border-border p-2"
                >
                  <div className="min-w-0">
                    <p className="font-medium [overflow-wrap:anywhere]">
                      <WrittenText>{account.accountLabel}</WrittenText>
                      {isDefault ? (
                        <span className="ms-2 rounded-full border border-branch-border bg-branch-bg px-2 text-xs text-branch" data-badge="default">
                          {f(M.defaultFor, { host: account.host })}
                        </span>
                      ) : null}
                      {account.isLegacy ? <span className="ms-2 rounded-full border border-border px-2 text-xs">{f(M.legacy)}</span> : null}
                    </p>
                    <p className="text-xs text-text-muted">
                      {account.username ? <LtrData>{account.username}</LtrData> : f(M.noLogin)} · <LtrData>{account.host}</LtrData>
                    </p>
                  </div>
                  <div className="flex flex-wrap gap-2">
                    {!isDefault ? (
                      <button
                        type="button"
                        className={BUTTON_NEUTRAL}
                        onClick={() => void setDefault(provider, account.host, account.credential.id).catch((failure) => toast.error(errorText(failure)))}
                      >
                        {f(M.makeDefault)}
                      </button>
                    ) : null}
                    <button
                      type="button"
                      className={BUTTON_NEUTRAL}
                      disabled={!actionsEnabled}
                      title={vaultBlockedReason}
                      onClick={() => void edit(provider, account)}
                    >
                      {f(M.edit)}
                    </button>
                    <button
                      type="button"
                      className={BUTTON_NEUTRAL}
                      disabled={!actionsEnabled}
                      title={vaultBlockedReason}
                      onClick={() => void copyToken(account)}
                    >
                      {f(M.copyToken)}
                    </button>
                    <button
                      type="button"
                      className={BUTTON_DANGER}
                      disabled={!actionsEnabled}
                      title={vaultBlockedReason}
                      onClick={() => setDisconnecting(account)}
                    >
                      {f(M.disconnect)}
                    </button>
                  </div>
                </div>
              );
            })}
            {open ? (
              <form
                className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted/40 p-3"
                onSubmit={(event) => void save(provider, event)}
                noValidate
                autoComplete="off"
                data-testid="forge-form"
              >
                <div className="grid gap-2 md:grid-cols-3">
                  <label className="flex flex-col gap-1">
                    <span className="font-medium">{f(M.host)}</span>
                    <input
                      name="forge-host"
                      dir="ltr"
                      value={values.host}
                      placeholder={provider.defaultHost}
                      onChange={(event) => setForm(provider.id, { ...values, host: event.target.value })}
                      className="px-2 py-1.5"
                    />
                  </label>
                  <label className="flex flex-col gap-1">
                    <span className="font-medium">{f(M.accountLabel)}</span>
                    <input
                      name="forge-label"
                      value={values.accountLabel}
                      placeholder={provider.accountPlaceholder}
                      onChange={(event) => setForm(provider.id, { ...values, accountLabel: event.target.value })}
                      className="px-2 py-1.5"
                    />
                  </label>
                  <label className="flex flex-col gap-1">
                    <span className="font-medium">{provider.usernameLabel}</span>
                    <input
                      name="forge-username"
                      dir="ltr"
                      value={values.username}
                      placeholder={provider.usernamePlaceholder}
                      onChange={(event) => setForm(provider.id, { ...values, username: event.target.value })}
                      className="px-2 py-1.5"
                    />
                  </label>
                </div>
                <label className="flex flex-col gap-1">
                  <span className="font-medium">{f(M.pat)}</span>
                  <SecretInput ref={token} name="forge-token" placeholder={f(M.tokenPlaceholder)} onEmptyChange={setTokenEmpty} className="px-2 py-1.5" />
                </label>
                {tokenEmpty ? <p className="text-xs text-text-muted">{f(M.secretHint)}</p> : null}
                <p className="text-xs">{values.credentialId ? f(M.updatingRecord, { label, host: formHost }) : f(M.newRecord, { label, host: formHost })}</p>
                {scoped ? (
                  <Note>
                    {f(M.remoteHint, {
                      providerNote: provider.id === 'azure' ? f(M.azureScoped) : f(M.bitbucketScoped),
                      repoNote: repoId ? '' : f(M.openRepoFirst),
                    })}
                  </Note>
                ) : null}
                {!actionsEnabled ? <p className="text-risk-medium">{vaultBlockedReason}</p> : null}
                <p className="text-xs text-text-muted" title={page.direct ? page.url : f(M.settingsTitle, { url: page.url })}>
                  {page.direct
                    ? f(M.directHelp, { provider: provider.name, scopes: provider.scopes.join(', ') })
                    : f(M.settingsHelp, { host: formHost, scopes: provider.scopes.join(', ') })}
                </p>
                <div className="flex flex-wrap gap-2">
                  <button
                    type="button"
                    className={BUTTON_NEUTRAL}
                    title={page.direct ? page.url : f(M.settingsTitle, { url: page.url })}
                    onClick={() => void openTokenPage(page.url)}
                  >
                    {page.direct ? f(M.generate) : f(M.openSettings)}
                  </button>
                  {!scoped ? (
                    <button
                      type="button"
                      className={BUTTON_NEUTRAL}
                      disabled={blocked !== undefined || testing}
                      title={blocked}
                      onClick={() => void test(provider)}
                    >
                      {testing ? f(M.testing) : f(M.testAccount)}
                    </button>
                  ) : null}
                  <button type="submit" className={BUTTON_ACCENT} disabled={blocked !== undefined} title={blocked}>
                    {values.credentialId ? f(M.updateAccount) : f(M.saveAccount)}
                  </button>
                </div>
                {status ? <StatusLine status={status} /> : null}
              </form>
            ) : null}
          </section>
        );
      })}
      <ActionDialog
        isOpen={disconnecting !== null}
        title={f(M.disconnectTitle)}
        description={f(M.disconnectDescription, { account: disconnecting?.accountLabel ?? '', host: disconnecting?.host ?? '' })}
        confirmLabel={f(M.disconnect)}
        danger
        onClose={() => setDisconnecting(null)}
        onConfirm={async () => {
          if (!disconnecting) return;
          const provider = FORGE_ACCOUNT_PROVIDERS.find((entry) => entry.id === disconnecting.providerId)!;
          const plan = planDisconnect(disconnecting, accountsOfProvider(credentials, provider.id, preferences), preferences);
          await disconnectAccount(disconnecting, plan, {
            setDefault: (host, credentialId) => setDefault(provider, host, credentialId),
            remove: (id) => useCredentials.getState().remove(id),
          });
          toast.success(f(M.removed, { provider: provider.name }));
        }}
      />
    </div>
  );
}
