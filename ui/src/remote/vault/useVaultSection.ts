// The vault view's wiring: the credentials and readiness it reads, the host defaults and the
// open repository's links it loads (the latest request wins), and each inline check's status.
import { useEffect, useRef, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import type { AccountPreference, CredentialEntry } from '../../session/credentials/forgeAccounts';
import {
  describeRepoAuthReadiness,
  describeVaultReadiness,
  preferencesFromReply,
  readBindings,
  useRemoteAccounts,
  useVaultReadiness,
  type LoadStatus,
  type RemoteBinding,
  type RowStatus,
} from '../../security';
import { useRepoPicker } from '../../shared/surfaces/repoPickerStore';
import { runRemoteCheck, type RemoteCheck } from '../manager/remoteChecks';
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';
import { useRepo } from '../../session/pageSession';
import { storedTime, type Status } from './vaultModel';

export function useVaultSection(bridgeReady: boolean) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const path = useRepo((state) => state.path);
  const remotes = useRepo((state) => state.remotes);
  const credentials = useCredentials();
  const { readiness, refresh } = useVaultReadiness(bridgeReady);
  const [defaults, setDefaults] = useState<{ status: Status; preferences: AccountPreference[] }>({ status: 'idle', preferences: [] });
  const [repoLinks, setRepoLinks] = useState<{ status: Status; bindings: RemoteBinding[] }>({ status: 'idle', bindings: [] });
  const [tests, setTests] = useState<Record<string, RowStatus>>({});
  const [dialog, setDialog] = useState<{ mode: 'add' } | { mode: 'replace'; entry: CredentialEntry } | null>(null);
  const [deleting, setDeleting] = useState<CredentialEntry | null>(null);
  const defaultsRun = useRef(0);
  const linksRun = useRef(0);
  // A link made or removed in the remote manager (a dialog over this view) reloads the links.
  const managerBindings = useRemoteAccounts((state) => (state.repoId === repoId ? state.bindings : null));

  // A revealed secret never outlives this view (leaving the security mode unmounts it).
  useEffect(() => () => useCredentials.getState().clearSecret(), []);
  useEffect(() => useCredentials.getState().noteShownRepository(repoId), [repoId]);

  useEffect(() => {
    if (bridgeReady)
      useCredentials
        .getState()
        .load()
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
  }, [bridgeReady]);

  useEffect(() => {
    const run = ++defaultsRun.current;
    if (!bridgeReady) {
      setDefaults({ status: 'idle', preferences: [] });
      return;
    }
    setDefaults((old) => ({ ...old, status: 'loading' }));
    sendCommand('rpc_forge_accounts_list_preferences')
      .then((reply) => run === defaultsRun.current && setDefaults({ status: 'ready', preferences: preferencesFromReply(reply) }))
      .catch(() => run === defaultsRun.current && setDefaults({ status: 'error', preferences: [] }));
  }, [bridgeReady]);

  useEffect(() => {
    const run = ++linksRun.current;
    setTests({});
    if (!bridgeReady || !repoId) {
      setRepoLinks({ status: 'idle', bindings: [] });
      return;
    }
    setRepoLinks({ status: 'loading', bindings: [] });
    sendCommand('rpc_repo_remote_account_bindings_list', { repoId })
      .then((reply) => run === linksRun.current && setRepoLinks({ status: 'ready', bindings: readBindings(reply) }))
      .catch(() => run === linksRun.current && setRepoLinks({ status: 'error', bindings: [] }));
  }, [bridgeReady, repoId, managerBindings]);

  const bindingStatus: LoadStatus = !repoId ? 'idle' : repoLinks.status === 'idle' ? 'loading' : repoLinks.status;
  const auth = describeRepoAuthReadiness({
    bridge: bridgeReady,
    vault: readiness,
    repoId,
    remoteCount: remotes.length,
    bindingStatus,
    bindingCount: repoLinks.bindings.length,
  });

  return {
    f,
    bridgeReady,
    repoId,
    remotes,
    credentials,
    readiness,
    refresh,
    vault: describeVaultReadiness(bridgeReady, readiness),
    auth,
    defaults,
    repoLinks,
    tests,
    dialog,
    setDialog,
    deleting,
    setDeleting,
    openPicker: () => useRepoPicker.getState().openPicker('open'),
    openManager: () => useRemoteManager.getState().openManager(),
    date: (value?: number) => (value ? storedTime(value).toLocaleDateString(intl.locale) : ''),
    runTest: (credentialId: string, remote: string, kind: RemoteCheck) =>
      void runRemoteCheck(kind, repoId, path, remote, (status) => setTests((old) => ({ ...old, [`${credentialId}:${remote}`]: status }))),
  };
}

export type VaultState = ReturnType<typeof useVaultSection>;
