// "Accounts & Identity": the commit identity (global and for the open repository), the saved forge
// accounts, and whether the vault and the repository's remote bindings are ready for
// authenticated work, with the per-remote checks.
import { useEffect, useMemo, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useStore } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { credentialToForgeAccount, type AccountPreference } from '../../session/credentials/forgeAccounts';
import { useRemoteAccounts } from '../../security';
import { BUTTON_NEUTRAL, ErrorBox, Note } from '../../shared/dialogs/DialogSections';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { describeRepoAuthReadiness, describeVaultReadiness } from '../../security';
import { BANNER_TONE, StatusLine, type RowStatus } from '../../security';
import { bindingStatusFor } from '../../remote';
import { CHECK_MESSAGES, runRemoteCheck, type RemoteCheck } from '../../remote';
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';
import { useVaultReadiness, vaultActionsBlockedReason } from '../../security';
import { useBridgeAvailable } from '../../shared/contexts';
import { useSecurity } from '../../security';
import { CARD } from '../../security';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { preferencesFromReply } from '../../security';
import { ForgeAccountsSection } from '../../remote';
import { createGitIdentityStore } from './gitIdentityStore';
import { GitIdentityCard } from './GitIdentityCard';
import { effectiveIdentity, EMPTY_IDENTITY, identityFormFrom, type IdentityForm } from './identityModel';

const M = {
  eyebrow: { id: 'settings.integrations.header.eyebrow', defaultMessage: 'Accounts & Identity' },
  title: { id: 'settings.integrations.header.title', defaultMessage: 'Git identity, forge accounts and vault-backed defaults' },
  description: {
    id: 'settings.integrations.header.description',
    defaultMessage:
      'Configure the commit identity Git will use, keep multiple forge accounts per host, and choose which token Ostrel should prefer for GitHub, GitLab, Gitea, Bitbucket or Azure operations.',
  },
  openVault: { id: 'settings.integrations.openVault', defaultMessage: 'Open Credentials Vault' },
  readinessEyebrow: { id: 'settings.integrations.readiness.eyebrow', defaultMessage: 'Auth Readiness' },
  titleWithRepo: { id: 'settings.integrations.readiness.titleWithRepo', defaultMessage: 'Identity, vault and repo bindings at a glance' },
  titleWithoutRepo: { id: 'settings.integrations.readiness.titleWithoutRepo', defaultMessage: 'Identity and vault at a glance' },
  descriptionWithRepo: {
    id: 'settings.integrations.readiness.descriptionWithRepo',
    defaultMessage: 'This summary combines the effective Git identity, saved forge accounts and remote bindings for the active repository.',
  },
  descriptionWithoutRepo: {
    id: 'settings.integrations.readiness.descriptionWithoutRepo',
    defaultMessage: 'Open a repository to add remote-level account bindings on top of the global identity and vault-backed host defaults.',
  },
  openRemotes: { id: 'settings.integrations.openRemotesAccounts', defaultMessage: 'Open Remotes & Accounts' },
  recheck: { id: 'settings.integrations.recheckVault', defaultMessage: 'Re-check vault' },
  identityReady: { id: 'settings.integrations.identity.ready', defaultMessage: 'Identity ready' },
  identityNeeded: { id: 'settings.integrations.identity.needed', defaultMessage: 'Identity needed' },
  effective: { id: 'settings.integrations.identity.effective', defaultMessage: 'Effective identity' },
  missing: { id: 'settings.integrations.identity.missing', defaultMessage: 'Missing user.name or user.email' },
  overridesWin: {
    id: 'settings.integrations.identity.repoOverridesWin',
    defaultMessage: 'Repository overrides win over global values. Empty repo fields still inherit the global Git identity.',
  },
  globalUntil: {
    id: 'settings.integrations.identity.globalUsedUntilOverride',
    defaultMessage: 'Global Git identity will be used until a repository override is configured.',
  },
  saved: { id: 'settings.integrations.accounts.saved', defaultMessage: 'Saved forge accounts' },
  savedOne: { id: 'settings.integrations.accounts.savedCount.one', defaultMessage: '1 saved forge account' },
  savedMany: { id: 'settings.integrations.accounts.savedCount.many', defaultMessage: '{count} saved forge accounts' },
  hostDefaultOne: {
    id: 'settings.integrations.accounts.hostDefault.one',
    defaultMessage: '1 host default currently decides which saved account Ostrel prefers when several accounts share the same provider and host.',
  },
  hostDefaultMany: {
    id: 'settings.integrations.accounts.hostDefault.many',
    defaultMessage: '{count} host defaults currently decide which saved account Ostrel prefers when several accounts share the same provider and host.',
  },
  bindingsTitle: { id: 'settings.integrations.remoteBindings.title', defaultMessage: 'Repo remote bindings' },
  linkedOne: { id: 'settings.integrations.remoteBindings.linked.one', defaultMessage: '1 linked remote account' },
  linkedMany: { id: 'settings.integrations.remoteBindings.linked.many', defaultMessage: '{count} linked remote accounts' },
  bindingsOpenRepo: { id: 'settings.integrations.remoteBindings.openRepo', defaultMessage: 'Open a repository to inspect bindings' },
  bindingsDescription: {
    id: 'settings.integrations.remoteBindings.description',
    defaultMessage:
      'Linked account validation checks forge access for the bound account. Git fetch/push transport can still fail separately and must be verified on the real remote path.',
  },
  hostHelp: {
    id: 'settings.integrations.remote.hostValidationHelp',
    defaultMessage:
      'Host {host}. Validate forge access checks the provider API. Test Git transport performs a real Git authentication round-trip for this remote path.',
  },
  validate: CHECK_MESSAGES.validate,
  transport: CHECK_MESSAGES.transport,
  toastValidate: { id: 'settings.integrations.toast.failedValidateLinked', defaultMessage: 'Failed to validate linked account: {message}' },
  toastTransport: { id: 'settings.integrations.toast.failedTransport', defaultMessage: 'Failed to test Git transport: {message}' },
  noLinked: {
    id: 'settings.integrations.remote.noLinkedRemotes',
    defaultMessage:
      'No repository remotes are linked yet. Open Remotes & Accounts to connect a saved forge account to a real remote and validate both API access and Git transport.',
  },
  loadingBindings: { id: 'settings.integrations.remote.loadingBindings', defaultMessage: 'Loading repository remote bindings...' },
  globalUpdated: { id: 'settings.integrations.toast.globalIdentityUpdated', defaultMessage: 'Global Git identity updated.' },
  repoReset: { id: 'settings.integrations.toast.repoIdentityReset', defaultMessage: 'Repository identity reset to inherited values.' },
  repoUpdated: { id: 'settings.integrations.toast.repoIdentityUpdated', defaultMessage: 'Repository identity updated.' },
} satisfies Record<string, MessageDescriptor>;

export function IntegrationSettings() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const bridge = useBridgeAvailable();
  const repoId = useRepo((state) => state.repoId);
  const path = useRepo((state) => state.path);
  const remotes = useRepo((state) => state.remotes);
  const credentials = useCredentials((state) => state.items);
  const accounts = useRemoteAccounts();
  const keys = useSecurity((state) => state.keys);
  const [identityStore] = useState(createGitIdentityStore);
  const identity = useStore(identityStore);
  const [globalForm, setGlobalForm] = useState<IdentityForm>(EMPTY_IDENTITY);
  const [repoForm, setRepoForm] = useState<IdentityForm>(EMPTY_IDENTITY);
  const [preferences, setPreferences] = useState<AccountPreference[]>([]);
  const [preferenceError, setPreferenceError] = useState<string | null>(null);
  const [checks, setChecks] = useState<Record<string, RowStatus>>({});
  const { readiness, refresh } = useVaultReadiness(bridge);
  const layout = useLayoutStore((state) => state.actions);
  const toast = useToastStore.getState();

  useEffect(() => {
    useCredentials
      .getState()
      .load()
      // The store keeps a failed load as its error, which its view shows.
      .catch(() => {});
    identityStore
      .getState()
      .loadGlobal()
      // The store keeps a failed load as its error, which its view shows.
      .catch(() => {});
    useSecurity
      .getState()
      .load()
      // The store keeps a failed load as its error, which its view shows.
      .catch(() => {});
    sendCommand('rpc_forge_accounts_list_preferences')
      .then((reply) => setPreferences(preferencesFromReply(reply)))
      .catch((error) => setPreferenceError(errorText(error)));
  }, [identityStore]);

  useEffect(() => {
    setChecks({});
    setRepoForm(EMPTY_IDENTITY);
    identityStore
      .getState()
      .loadRepo(repoId)
      // The store keeps a failed load as its error, which its view shows.
      .catch(() => {});
    if (repoId)
      useRemoteAccounts
        .getState()
        .load(repoId)
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
    else useRemoteAccounts.getState().clear();
  }, [repoId, identityStore]);

  useEffect(() => {
    if (identity.globalConfig) setGlobalForm(identityFormFrom(identity.globalConfig));
  }, [identity.globalConfig]);
  useEffect(() => {
    if (identity.repoConfig) setRepoForm(identityFormFrom(identity.repoConfig));
  }, [identity.repoConfig]);

  const vault = describeVaultReadiness(bridge, readiness);
  const effective = effectiveIdentity(repoForm, globalForm);
  const bindings = accounts.repoId === repoId ? accounts.bindings : [];
  const bindingStatus = bindingStatusFor(repoId, accounts.repoId, accounts.loading, accounts.error);
  const auth = describeRepoAuthReadiness({ bridge, vault: readiness, repoId, remoteCount: remotes.length, bindingStatus, bindingCount: bindings.length });
  const blockedReason = vaultActionsBlockedReason(bridge, readiness, vault.message);
  const checksBlocked = !auth.ready || blockedReason !== undefined;
  const tone =
    vault.tone === 'success' && effective.ready && auth.ready
      ? 'success'
      : vault.tone === 'info' || auth.statusLabel === f({ id: 'remoteReadiness.auth.checking', defaultMessage: 'Checking authentication' })
        ? 'info'
        : 'warning';
  const forgeAccountCount = useMemo(() => credentials.filter((credential) => credentialToForgeAccount(credential)).length, [credentials]);
  const credentialLabel = (id: string) => credentials.find((credential) => credential.id === id)?.label;

  async function check(remote: string, kind: RemoteCheck) {
    const outcome = await runRemoteCheck(kind, repoId, path, remote, (status) => setChecks((old) => ({ ...old, [remote]: status })));
    if (!outcome) return;
    if (outcome.failure !== undefined) toast.error(f(kind === 'validate' ? M.toastValidate : M.toastTransport, { message: outcome.failure }));
    else if (outcome.status.tone === 'success' && outcome.status.message) toast.success(outcome.status.message);
  }

  async function saveIdentity(scope: 'global' | 'repository', form: IdentityForm, reset = false) {
    try {
      const record = await identityStore.getState().save({ scope, repoId, ...form, resetToInherited: reset });
      if (scope === 'global') setGlobalForm(identityFormFrom(record));
      else setRepoForm(identityFormFrom(record));
      toast.success(scope === 'global' ? f(M.globalUpdated) : reset ? f(M.repoReset) : f(M.repoUpdated));
    } catch (failure) {
      toast.error(errorText(failure));
    }
  }

  return (
    <div className="flex flex-col gap-4 text-text" data-testid="integration-settings" data-section="integrations">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="text-xs font-semibold tracking-wide text-accent uppercase">{f(M.eyebrow)}</p>
          <h2 className="text-lg font-semibold">{f(M.title)}</h2>
          <p className="text-sm text-text-muted">{f(M.description)}</p>
        </div>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => layout.setActiveMode('security')}>
          {f(M.openVault)}
        </button>
      </header>

      <section data-testid="auth-readiness" data-tone={tone} className={`flex flex-col gap-3 rounded-xl border p-4 text-sm ${BANNER_TONE[tone]}`}>
        <div className="flex flex-wrap items-start justify-between gap-2">
          <div className="min-w-0">
            <p className="text-xs font-semibold tracking-wide uppercase">{f(M.readinessEyebrow)}</p>
            <h3 className="text-base font-semibold">{repoId ? f(M.titleWithRepo) : f(M.titleWithoutRepo)}</h3>
            <p className="text-text-muted">{repoId ? f(M.descriptionWithRepo) : f(M.descriptionWithoutRepo)}</p>
          </div>
          <span className="flex gap-2">
            {repoId ? (
              <button type="button" className={BUTTON_NEUTRAL} onClick={() => useRemoteManager.getState().openManager()}>
                {f(M.openRemotes)}
              </button>
            ) : null}
            <button type="button" className={BUTTON_NEUTRAL} onClick={() => void refresh()}>
              {f(M.recheck)}
            </button>
          </span>
        </div>
        <div className="flex flex-wrap gap-2">
          {[vault.label, effective.ready ? f(M.identityReady) : f(M.identityNeeded), auth.statusLabel].map((pill, index) => (
            <span key={index} className="rounded-full border border-border bg-surface px-2 py-0.5 text-xs font-medium">
              {pill}
            </span>
          ))}
        </div>
        <div className="rounded-lg border border-border bg-surface p-3">
          <p>{vault.message}</p>
          <p>{auth.reason}</p>
        </div>
        <div className="grid gap-3 md:grid-cols-3">
          <div className="rounded-lg border border-border bg-surface p-3" data-testid="effective-identity">
            <p className="font-medium">{f(M.effective)}</p>
            <p className="[overflow-wrap:anywhere]">{effective.ready ? <LtrData>{`${effective.name} <${effective.email}>`}</LtrData> : f(M.missing)}</p>
            <p className="text-xs text-text-muted">{repoId ? f(M.overridesWin) : f(M.globalUntil)}</p>
          </div>
          <div className="rounded-lg border border-border bg-surface p-3">
            <p className="font-medium">{f(M.saved)}</p>
            <p>{forgeAccountCount === 1 ? f(M.savedOne) : f(M.savedMany, { count: forgeAccountCount })}</p>
            <p className="text-xs text-text-muted">{preferences.length === 1 ? f(M.hostDefaultOne) : f(M.hostDefaultMany, { count: preferences.length })}</p>
          </div>
          <div className="rounded-lg border border-border bg-surface p-3">
            <p className="font-medium">{f(M.bindingsTitle)}</p>
            <p>
              {!repoId
                ? f(M.bindingsOpenRepo)
                : remotes.length > 0
                  ? auth.coverageLabel
                  : bindings.length === 1
                    ? f(M.linkedOne)
                    : f(M.linkedMany, { count: bindings.length })}
            </p>
            <p className="text-xs text-text-muted">{f(M.bindingsDescription)}</p>
          </div>
        </div>
        {repoId ? (
          accounts.loading ? (
            <p>{f(M.loadingBindings)}</p>
          ) : accounts.error ? (
            <p className="text-risk-medium">{accounts.error}</p>
          ) : bindings.length === 0 ? (
            <p>{f(M.noLinked)}</p>
          ) : (
            bindings.map((binding) => {
              const state = checks[binding.remoteName];
              const disabled = state?.tone === 'loading' || checksBlocked;
              const reason = checksBlocked ? (auth.ready ? blockedReason : auth.reason) : undefined;
              return (
                <div key={binding.remoteName} className="flex flex-col gap-1 rounded-lg border border-border bg-surface p-3" data-binding={binding.remoteName}>
                  <p className="font-medium">
                    <LtrData>{binding.remoteName}</LtrData>: {binding.credentialLabel ?? credentialLabel(binding.credentialId) ?? binding.credentialId}
                  </p>
                  <p className="text-xs text-text-muted">{f(M.hostHelp, { host: binding.host })}</p>
                  <div className="flex flex-wrap gap-2">
                    <button
                      type="button"
                      className={BUTTON_NEUTRAL}
                      disabled={disabled}
                      title={reason}
                      onClick={() => void check(binding.remoteName, 'validate')}
                    >
                      {f(M.validate)}
                    </button>
                    <button
                      type="button"
                      className={BUTTON_NEUTRAL}
                      disabled={disabled}
                      title={reason}
                      onClick={() => void check(binding.remoteName, 'transport')}
                    >
                      {f(M.transport)}
                    </button>
                  </div>
                  {reason ? <p className="text-risk-medium">{reason}</p> : null}
                  {state ? <StatusLine status={state} /> : null}
                </div>
              );
            })
          )
        ) : null}
      </section>

      <div className="grid gap-4 lg:grid-cols-2">
        <GitIdentityCard
          scope="global"
          form={globalForm}
          record={identity.globalConfig}
          loading={identity.loading}
          saving={identity.saving}
          keys={keys}
          onChange={setGlobalForm}
          onSave={() => void saveIdentity('global', globalForm)}
        />
        <GitIdentityCard
          scope="repository"
          repoId={repoId}
          repoPath={path}
          form={repoForm}
          record={identity.repoConfig}
          loading={identity.loading}
          saving={identity.saving}
          keys={keys}
          onChange={setRepoForm}
          onSave={() => void saveIdentity('repository', repoForm)}
          onReset={() => void saveIdentity('repository', repoForm, true)}
        />
      </div>
      {identity.error ? <ErrorBox>{identity.error}</ErrorBox> : null}
      {preferenceError ? <Note>{preferenceError}</Note> : null}

      <section className={CARD}>
        <ForgeAccountsSection preferences={preferences} onPreferences={setPreferences} vaultBlockedReason={blockedReason} />
      </section>
    </div>
  );
}

export default IntegrationSettings;
