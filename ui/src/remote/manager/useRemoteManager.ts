// The remote manager's wiring: the stores it reads and loads when it opens, the readiness of the
// vault and the repository's bindings, each remote's row status, and the pending confirmation.
import { useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useCredentials } from '../../session/credentials/credentialsStore';
import type { ForgeAccount } from '../../session/credentials/forgeAccounts';
import { describeRepoAuthReadiness, describeVaultReadiness, useRemoteAccounts, useVaultReadiness, type RowStatus } from '../../security';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useBridgeAvailable } from '../../shared/contexts';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../sync/syncStore';
import { runRemoteCheck, type RemoteCheck } from './remoteChecks';
import { bindingStatusFor, type Pending } from './remoteManagerModel';
import { MANAGER_TEXT as M } from './remoteManagerText';

export function useRemoteManager(isOpen: boolean, startWithAdd: boolean, onClose: () => void) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const bridge = useBridgeAvailable();
  const repoId = useRepo((state) => state.repoId);
  const path = useRepo((state) => state.path);
  const remotes = useRepo((state) => state.remotes);
  const credentials = useCredentials((state) => state.items);
  const accounts = useRemoteAccounts();
  const syncLoading = useSync((state) => state.loading);
  const { readiness, refresh } = useVaultReadiness(isOpen && bridge);
  const [addOpen, setAddOpen] = useState(false);
  const [pending, setPending] = useState<Pending>(null);
  const [states, setStates] = useState<Record<string, RowStatus>>({});

  useEffect(() => {
    if (!isOpen) {
      setStates({});
      setPending(null);
      setAddOpen(false);
      return;
    }
    setAddOpen(startWithAdd);
    if (!repoId) return;
    useCredentials
      .getState()
      .load()
      // The store keeps a failed load as its error, which its view shows.
      .catch(() => {});
    useRemoteAccounts
      .getState()
      .load(repoId)
      // The store keeps a failed load as its error, which its view shows.
      .catch(() => {});
  }, [isOpen, repoId, startWithAdd]);

  const bindings = accounts.repoId === repoId ? accounts.bindings : [];
  const bindingStatus = bindingStatusFor(repoId, accounts.repoId, accounts.loading, accounts.error);
  const vault = describeVaultReadiness(bridge, readiness);
  const auth = describeRepoAuthReadiness({ bridge, vault: readiness, repoId, remoteCount: remotes.length, bindingStatus, bindingCount: bindings.length });
  const setState = (remote: string, state: RowStatus) => setStates((old) => ({ ...old, [remote]: state }));
  const toast = useToastStore.getState();
  const layout = useLayoutStore.getState().actions;

  const openIntegrations = () => {
    layout.setActiveMode('settings');
    layout.setActiveSettingsTab('integrations');
    onClose();
  };
  const openVault = () => {
    layout.setActiveMode('security');
    onClose();
  };

  async function fetchRemote(remote: string) {
    try {
      await useSync.getState().fetchRemote(repoId, remote);
      toast.success(f(M.fetched, { remote }));
    } catch (failure) {
      if (!isActionHandled(failure)) toast.error(f(M.fetchFailed, { remote, error: errorText(failure) }));
    }
  }

  const check = (remote: string, kind: RemoteCheck) => void runRemoteCheck(kind, repoId, path, remote, (state) => setState(remote, state));

  function unlink(remote: string) {
    if (!repoId) return;
    useRemoteAccounts
      .getState()
      .clearBinding(repoId, remote)
      .then(() => setState(remote, { tone: 'success', message: f(M.unlinked, { remote }) }))
      .catch((failure) => setState(remote, { tone: 'error', message: f(M.unlinkFailed, { error: errorText(failure) }) }));
  }

  function link(remote: string, account: ForgeAccount) {
    if (!repoId) return;
    useRemoteAccounts
      .getState()
      .setBinding(repoId, remote, account.providerId, account.host, account.credential.id)
      .then(() => setState(remote, { tone: 'success', message: f(M.linked, { remote, account: account.accountLabel }) }))
      .catch((failure) => setState(remote, { tone: 'error', message: f(M.linkFailed, { error: errorText(failure) }) }));
  }

  return {
    f,
    bridge,
    repoId,
    remotes,
    credentials,
    accounts,
    syncLoading,
    refresh,
    addOpen,
    setAddOpen,
    pending,
    setPending,
    states,
    bindings,
    vault,
    auth,
    toast,
    actions: { openIntegrations, openVault, fetchRemote, check, unlink, link },
  };
}

export type RemoteManagerState = ReturnType<typeof useRemoteManager>;
