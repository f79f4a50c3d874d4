// The remote menu's wiring: the remote it was opened for (kept by the pending dialog), its
// addresses and binding, and the handlers of the items and binding buttons.
import { useCallback, useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { forgeAccountsForRemoteHost, findRemoteBinding, useRemoteAccounts } from '../../security';
import { normalizeHostAndPort, type ForgeAccount } from '../../session/credentials/forgeAccounts';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useBranches } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../sync/syncStore';
import { useRemoteContextMenu } from '../../session/refs/objectMenuStores';
import { usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { displayRemoteUrl, remoteUrls, trackingText, type BindingTone } from './remoteMenuModel';
import { REMOTE_SESSION_REQUIRED, testRemoteAccount, testRemoteTransport } from './remoteFlows';
import { REMOTE_MENU_TEXT as M } from './remoteMenuText';

export type PendingKind = 'rename' | 'url' | 'push' | 'prune' | 'remove';
type Pending = { kind: PendingKind; name: string };
type BindingStatus = { remoteName: string; tone: BindingTone; message: string };

export const toast = () => useToastStore.getState();

export function useRemoteMenu() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const { isOpen, position, target, close } = useRemoteContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const remotes = useRepo((state) => state.remotes);
  const localDetails = useBranches((state) => state.localDetails);
  const credentials = useCredentials((state) => state.items);
  const accounts = useRemoteAccounts();
  const onRepo = accounts.repoId === repoId;
  const bindings = onRepo ? accounts.bindings : [];
  const [pending, setPending] = useState<Pending | null>(null);
  const [status, setStatus] = useState<BindingStatus | null>(null);
  const onClose = useCallback(() => close(), [close]);
  const { ref, style } = usePlacedMenu(isOpen, position.x, position.y, onClose);

  const name = pending?.name ?? target?.name ?? '';
  const urls = remoteUrls(remotes, name, target?.url);
  const host = urls.current ? normalizeHostAndPort(urls.current) : '';
  const binding = findRemoteBinding(bindings, name);
  const bindingKey = `${repoId}|${name}|${binding ? `${binding.providerId}/${binding.credentialId}` : ''}`;

  useEffect(() => {
    setStatus(null);
  }, [bindingKey]);

  useEffect(() => {
    if (!isOpen || !repoId) return;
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
  }, [isOpen, repoId]);

  const openDialog = (kind: PendingKind) => {
    setPending({ kind, name });
    close();
  };

  async function fetchRemote() {
    close();
    try {
      await useSync.getState().fetchRemote(repoId, name);
      toast().success(f(M.toastFetched, { name }));
    } catch (error) {
      if (!isActionHandled(error)) toast().error(f(M.toastFetchFailed, { error: errorText(error) }));
    }
  }

  function copyName() {
    void navigator.clipboard?.writeText(name).then(
      () => toast().success(f(M.toastCopied)),
      (error) => toast().error(errorText(error)),
    );
    close();
  }

  async function bind(account: ForgeAccount) {
    if (!repoId) return;
    try {
      await useRemoteAccounts.getState().setBinding(repoId, name, account.providerId, account.host, account.credential.id);
      toast().success(f(M.toastBound, { name, account: account.accountLabel || account.credential.id || account.providerId }));
      close();
    } catch (error) {
      toast().error(f(M.toastBindFailed, { error: errorText(error) }));
    }
  }

  async function clearBinding() {
    if (!repoId) return;
    try {
      await useRemoteAccounts.getState().clearBinding(repoId, name);
      toast().success(f(M.toastCleared, { name }));
      close();
    } catch (error) {
      toast().error(f(M.toastClearFailed, { error: errorText(error) }));
    }
  }

  async function validate() {
    if (!repoId) return;
    const remoteName = name;
    setStatus({ remoteName, tone: 'loading', message: f(M.statusValidating) });
    try {
      const reply = await testRemoteAccount(repoId, remoteName);
      const message = reply?.message ?? '';
      setStatus({ remoteName, tone: 'success', message });
      toast().success(message);
    } catch (error) {
      const message = errorText(error);
      setStatus({ remoteName, tone: 'error', message: f(M.statusValidationFailed, { message }) });
      toast().error(f(M.toastValidateFailed, { message }));
    }
  }

  async function testTransport() {
    if (!repoId) return;
    const remoteName = name;
    if (!repoPath) {
      setStatus({ remoteName, tone: 'error', message: REMOTE_SESSION_REQUIRED });
      return;
    }
    setStatus({ remoteName, tone: 'loading', message: f(M.statusTesting) });
    try {
      const reply = await testRemoteTransport(repoId, repoPath, remoteName);
      const message = reply?.message ?? '';
      setStatus({ remoteName, tone: 'success', message });
      toast().success(message);
    } catch (error) {
      const message = errorText(error);
      setStatus({ remoteName, tone: 'error', message: f(M.statusTransportFailed, { message }) });
      toast().error(f(M.toastTransportFailed, { message }));
    }
  }

  return {
    f,
    isOpen,
    target,
    close,
    surface: { ref, style, onClose },
    repoId,
    name,
    urls,
    host,
    binding,
    candidates: host ? forgeAccountsForRemoteHost(credentials, host) : [],
    tracking: trackingText(localDetails, name, f(M.noLocal)),
    onRepo,
    bindingsLoading: onRepo && accounts.loading,
    saving: onRepo && accounts.savingRemoteName === name,
    status,
    shownStatus: status && status.remoteName === name ? status : null,
    shownUrl: urls.current ? displayRemoteUrl(urls.current) : f(M.unknown),
    pending,
    closeDialog: () => setPending(null),
    flowContext: () => ({ repoId: repoId ?? '', name, summary: urls.current ? displayRemoteUrl(urls.current) : name }),
    actions: { openDialog, fetchRemote, copyName, bind, clearBinding, validate, testTransport },
  };
}

export type RemoteMenu = ReturnType<typeof useRemoteMenu>;
