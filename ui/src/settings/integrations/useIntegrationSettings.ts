// The Accounts & Identity section's wiring: loads credentials, identities, keys, host preferences and
// the open repository's remote bindings; derives the readiness summary; runs remote checks and saves
// identities with their toasts.
import { useEffect, useMemo, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useStore } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { credentialToForgeAccount, type AccountPreference } from '../../session/credentials/forgeAccounts';
import { useRemoteAccounts } from '../../security';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { describeRepoAuthReadiness, describeVaultReadiness } from '../../security';
import { type RowStatus } from '../../security';
import { bindingStatusFor } from '../../remote';
import { runRemoteCheck, type RemoteCheck } from '../../remote';
import { useVaultReadiness, vaultActionsBlockedReason } from '../../security';
import { useBridgeAvailable } from '../../shared/contexts';
import { useSecurity } from '../../security';
import { useRepo } from '../../session/pageSession';
import { preferencesFromReply } from '../../security';
import { createGitIdentityStore } from './gitIdentityStore';
import { effectiveIdentity, EMPTY_IDENTITY, identityFormFrom, type IdentityForm } from './identityModel';
import { M } from './integrationTexts';
import { readinessTone } from './readinessModel';

// The stores keep a failed load as their error, which their views show.
const keptAsError = () => {};

export function useIntegrationSettings() {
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
  const toast = useToastStore.getState();

  useEffect(() => {
    useCredentials.getState().load().catch(keptAsError);
    identityStore.getState().loadGlobal().catch(keptAsError);
    useSecurity.getState().load().catch(keptAsError);
    sendCommand('rpc_forge_accounts_list_preferences')
      .then((reply) => setPreferences(preferencesFromReply(reply)))
      .catch((error) => setPreferenceError(errorText(error)));
  }, [identityStore]);

  useEffect(() => {
    setChecks({});
    setRepoForm(EMPTY_IDENTITY);
    identityStore.getState().loadRepo(repoId).catch(keptAsError);
    if (repoId) useRemoteAccounts.getState().load(repoId).catch(keptAsError);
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
  const tone = readinessTone({
    vaultTone: vault.tone,
    identityReady: effective.ready,
    authReady: auth.ready,
    authChecking: auth.statusLabel === f({ id: 'remoteReadiness.auth.checking', defaultMessage: 'Checking authentication' }),
  });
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

  return {
    f,
    repoId,
    path,
    remotes,
    accounts,
    keys,
    identity,
    globalForm,
    setGlobalForm,
    repoForm,
    setRepoForm,
    preferences,
    setPreferences,
    preferenceError,
    checks,
    refresh,
    vault,
    effective,
    bindings,
    auth,
    blockedReason,
    tone,
    forgeAccountCount,
    credentialLabel,
    check,
    saveIdentity,
  };
}

export type IntegrationView = ReturnType<typeof useIntegrationSettings>;
