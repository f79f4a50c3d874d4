// The remote menu: fetch, rename, URL and push URL, prune, remove, copy the name, and the
// remote's forge account binding. URLs are shown without their user-info; the URL inputs keep
// the stored value, since editing it is the user's own request.
import { useCallback, useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { forgeAccountsForRemoteHost, findRemoteBinding, remoteBindingLabel, useRemoteAccounts } from '../../security';
import { normalizeHostAndPort } from '../../session/credentials/forgeAccounts';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useBranches } from '../../session/refs/referenceStores';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useSync } from '../sync/syncStore';
import { useRemoteContextMenu } from '../../session/refs/objectMenuStores';
import { displayRemoteUrl, remoteUrls, trackingText } from './remoteMenuModel';
import {
  openRemotesAndAccounts,
  pruneRemoteFlow,
  removeRemoteFlow,
  renameRemoteFlow,
  REMOTE_SESSION_REQUIRED,
  setRemoteUrlFlow,
  testRemoteAccount,
  testRemoteTransport,
} from './remoteFlows';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR, usePlacedMenu } from '../../shared/menus/usePlacedMenu';

const M = {
  label: { id: 'remoteContext.label', defaultMessage: 'Remote actions for {name}' },
  header: { id: 'remoteContext.header', defaultMessage: 'Remote: {name}' },
  fetch: { id: 'remoteContext.fetch', defaultMessage: 'Fetch {name}' },
  rename: { id: 'remoteContext.rename', defaultMessage: 'Rename {name}' },
  setUrl: { id: 'remoteContext.setUrl', defaultMessage: 'Set remote URL...' },
  editPush: { id: 'remoteContext.editPushUrl', defaultMessage: 'Edit push URL...' },
  setPush: { id: 'remoteContext.setPushUrl', defaultMessage: 'Set push URL...' },
  prune: { id: 'remoteContext.prune', defaultMessage: 'Prune {name}' },
  remove: { id: 'remoteContext.remove', defaultMessage: 'Remove {name}' },
  copy: { id: 'remoteContext.copyName', defaultMessage: 'Copy remote name' },
  noLocal: { id: 'remoteContext.tracking.noLocalBranches', defaultMessage: 'No local branches' },
  bindingTitle: { id: 'remoteContext.binding.title', defaultMessage: 'Account binding' },
  hostMatched: { id: 'remoteContext.binding.hostMatched', defaultMessage: 'Host matched by {host}.' },
  noUrl: { id: 'remoteContext.binding.noUrl', defaultMessage: 'Set a remote URL first to resolve forge accounts.' },
  loadingBindings: { id: 'remoteContext.binding.loading', defaultMessage: 'Loading remote bindings...' },
  linked: { id: 'remoteContext.binding.linked', defaultMessage: 'Linked to {summary}' },
  validate: { id: 'remoteContext.binding.validate', defaultMessage: 'Validate forge access' },
  validating: { id: 'remoteContext.binding.validating', defaultMessage: 'Validating forge access...' },
  transport: { id: 'remoteContext.binding.transport', defaultMessage: 'Test Git transport' },
  clear: { id: 'remoteContext.binding.clear', defaultMessage: 'Clear binding' },
  help: {
    id: 'remoteContext.binding.help',
    defaultMessage: 'Validate forge access checks the provider API. Test Git transport runs a real Git authentication round-trip against this remote path.',
  },
  noAccounts: { id: 'remoteContext.binding.noAccounts', defaultMessage: 'No saved accounts match {host}.' },
  thisRemote: { id: 'remoteContext.binding.thisRemote', defaultMessage: 'this remote' },
  openIntegrations: { id: 'remoteContext.binding.openIntegrations', defaultMessage: 'Open Integrations' },
  statusValidating: { id: 'remoteContext.status.validating', defaultMessage: 'Validating linked account...' },
  statusValidationFailed: { id: 'remoteContext.status.validationFailed', defaultMessage: 'Validation failed: {message}' },
  statusTesting: { id: 'remoteContext.status.testingTransport', defaultMessage: 'Testing Git transport...' },
  statusTransportFailed: { id: 'remoteContext.status.transportFailed', defaultMessage: 'Git transport failed: {message}' },
  toastFetched: { id: 'remoteContext.toast.fetched', defaultMessage: 'Fetched {name} successfully' },
  toastFetchFailed: { id: 'remoteContext.toast.fetchFailed', defaultMessage: 'Failed to fetch: {error}' },
  toastCopied: { id: 'remoteContext.toast.copied', defaultMessage: 'Remote name copied to clipboard' },
  toastBound: { id: 'remoteContext.toast.bound', defaultMessage: 'Bound {name} to {account}' },
  toastBindFailed: { id: 'remoteContext.toast.bindFailed', defaultMessage: 'Failed to bind account: {error}' },
  toastCleared: { id: 'remoteContext.toast.cleared', defaultMessage: 'Cleared binding for {name}' },
  toastClearFailed: { id: 'remoteContext.toast.clearFailed', defaultMessage: 'Failed to clear binding: {error}' },
  toastValidateFailed: { id: 'remoteContext.toast.validateFailed', defaultMessage: 'Failed to validate linked account: {message}' },
  toastTransportFailed: { id: 'remoteContext.toast.transportFailed', defaultMessage: 'Failed to test Git transport: {message}' },
  toastRenamed: { id: 'remoteContext.toast.renamed', defaultMessage: 'Renamed remote {oldName} to {newName}' },
  toastUrlUpdated: { id: 'remoteContext.toast.urlUpdated', defaultMessage: 'Updated URL for {name}' },
  toastPushFollows: { id: 'remoteContext.toast.pushFollows', defaultMessage: 'Push URL for {name} now follows the fetch URL' },
  toastPushUpdated: { id: 'remoteContext.toast.pushUpdated', defaultMessage: 'Updated push URL for {name}' },
  toastPruned: { id: 'remoteContext.toast.pruned', defaultMessage: 'Pruned {name}' },
  toastRemoved: { id: 'remoteContext.toast.removed', defaultMessage: 'Removed remote {name}' },
  detailRemote: { id: 'remoteContext.dialog.detail.remote', defaultMessage: 'Remote' },
  detailUrl: { id: 'remoteContext.dialog.detail.currentUrl', defaultMessage: 'Current URL' },
  detailFetchUrl: { id: 'remoteContext.dialog.detail.fetchUrl', defaultMessage: 'Fetch URL' },
  detailPushUrl: { id: 'remoteContext.dialog.detail.currentPushUrl', defaultMessage: 'Current push URL' },
  usesFetchUrl: { id: 'remoteContext.dialog.detail.usesFetchUrl', defaultMessage: 'Uses fetch URL' },
  unknown: { id: 'remoteContext.dialog.detail.unknown', defaultMessage: 'Unknown' },
  detailTracking: { id: 'remoteContext.dialog.detail.tracking', defaultMessage: 'Tracking local branches' },
  after: { id: 'remoteContext.dialog.after', defaultMessage: 'After this action' },
  badgeAction: { id: 'remoteContext.dialog.badge.action', defaultMessage: 'Repository Action' },
  badgeNetwork: { id: 'remoteContext.dialog.badge.network', defaultMessage: 'Network Target' },
  badgeMaintenance: { id: 'remoteContext.dialog.badge.maintenance', defaultMessage: 'Repository Maintenance' },
  renameTitle: { id: 'remoteContext.dialog.rename.title', defaultMessage: 'Rename remote' },
  renameDescription: { id: 'remoteContext.dialog.rename.description', defaultMessage: 'Rename remote "{name}" to a new name.' },
  renameInput: { id: 'remoteContext.dialog.rename.input', defaultMessage: 'New remote name' },
  renameEmpty: { id: 'remoteContext.dialog.rename.empty', defaultMessage: 'Remote name is required.' },
  rename1: { id: 'remoteContext.dialog.rename.after1', defaultMessage: 'The remote config entry is renamed locally.' },
  rename2: { id: 'remoteContext.dialog.rename.after2', defaultMessage: 'Local branch history stays intact.' },
  rename3: { id: 'remoteContext.dialog.rename.after3', defaultMessage: 'Tracking refs and upstream names move to the new remote namespace after the refresh.' },
  renameNote: { id: 'remoteContext.dialog.rename.note', defaultMessage: 'Use this when the server alias changes but it is still the same remote.' },
  urlTitle: { id: 'remoteContext.dialog.setUrl.title', defaultMessage: 'Set remote URL' },
  urlConfirm: { id: 'remoteContext.dialog.setUrl.confirm', defaultMessage: 'Update URL' },
  urlDescription: { id: 'remoteContext.dialog.setUrl.description', defaultMessage: 'Update the fetch URL for remote "{name}".' },
  urlInput: { id: 'remoteContext.dialog.setUrl.input', defaultMessage: 'Remote URL' },
  urlEmpty: { id: 'remoteContext.dialog.setUrl.empty', defaultMessage: 'Remote URL is required.' },
  urlDash: { id: 'remoteContext.dialog.setUrl.dash', defaultMessage: 'The remote URL must not start with "-".' },
  url1: { id: 'remoteContext.dialog.setUrl.after1', defaultMessage: 'Future fetch and push operations use the new URL.' },
  url2: { id: 'remoteContext.dialog.setUrl.after2', defaultMessage: 'Branch names and commit history do not change.' },
  url3: { id: 'remoteContext.dialog.setUrl.after3', defaultMessage: 'Authentication and server-side permissions are evaluated against the new destination.' },
  urlNote: {
    id: 'remoteContext.dialog.setUrl.note',
    defaultMessage: 'Update this when the hosted repository moves or when you need to point the remote at another server.',
  },
  pushTitle: { id: 'remoteContext.dialog.pushUrl.title', defaultMessage: 'Set push URL' },
  pushConfirm: { id: 'remoteContext.dialog.pushUrl.confirm', defaultMessage: 'Update push URL' },
  pushDescription: {
    id: 'remoteContext.dialog.pushUrl.description',
    defaultMessage: 'Update the push URL for remote "{name}". Leave it empty to follow the fetch URL.',
  },
  pushInput: { id: 'remoteContext.dialog.pushUrl.input', defaultMessage: 'Push URL' },
  push1: { id: 'remoteContext.dialog.pushUrl.after1', defaultMessage: 'Fetch continues to use the primary remote URL.' },
  push2: { id: 'remoteContext.dialog.pushUrl.after2', defaultMessage: 'Push uses the dedicated push URL only when one is configured.' },
  push3: {
    id: 'remoteContext.dialog.pushUrl.after3',
    defaultMessage: 'Leaving the field empty removes the dedicated push URL and falls back to the fetch URL.',
  },
  pushNote: { id: 'remoteContext.dialog.pushUrl.note', defaultMessage: 'Use a dedicated push URL when fetch and push must target different endpoints.' },
  pruneTitle: { id: 'remoteContext.dialog.prune.title', defaultMessage: 'Prune remote' },
  pruneDescription: { id: 'remoteContext.dialog.prune.description', defaultMessage: 'Prune stale remote-tracking branches for "{name}"?' },
  prune1: { id: 'remoteContext.dialog.prune.after1', defaultMessage: 'Stale remote-tracking refs that no longer exist on the server are removed.' },
  prune2: { id: 'remoteContext.dialog.prune.after2', defaultMessage: 'Local branches are not deleted by prune.' },
  prune3: { id: 'remoteContext.dialog.prune.after3', defaultMessage: 'The history graph and tracking badges may shrink after the refresh.' },
  pruneNote: {
    id: 'remoteContext.dialog.prune.note',
    defaultMessage: 'Use this after branches were deleted on the server and you want local tracking refs cleaned up.',
  },
  removeTitle: { id: 'remoteContext.dialog.remove.title', defaultMessage: 'Remove remote' },
  removeDescription: { id: 'remoteContext.dialog.remove.description', defaultMessage: 'Remove remote "{name}" from this repository?' },
  remove1: { id: 'remoteContext.dialog.remove.after1', defaultMessage: 'The remote config entry is removed from this repository.' },
  remove2: { id: 'remoteContext.dialog.remove.after2', defaultMessage: 'Remote-tracking refs under this remote disappear from the UI after refresh.' },
  remove3: {
    id: 'remoteContext.dialog.remove.after3',
    defaultMessage: 'Local branches remain, but some may need a new upstream before pushing or pulling again.',
  },
  removeNote: { id: 'remoteContext.dialog.remove.note', defaultMessage: 'Only remove a remote when you are sure this repository should stop talking to it.' },
} satisfies Record<string, MessageDescriptor>;

type Pending = { kind: 'rename' | 'url' | 'push' | 'prune' | 'remove'; name: string };
type BindingStatus = { remoteName: string; tone: 'loading' | 'success' | 'error'; message: string };

const toast = () => useToastStore.getState();

export function RemoteContextMenu() {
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
  const candidates = host ? forgeAccountsForRemoteHost(credentials, host) : [];
  const tracking = trackingText(localDetails, name, f(M.noLocal));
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

  const saving = onRepo && accounts.savingRemoteName === name;
  const statusLoading = status?.tone === 'loading';
  const shownUrl = urls.current ? displayRemoteUrl(urls.current) : f(M.unknown);
  const flowContext = () => ({ repoId: repoId ?? '', name, summary: urls.current ? displayRemoteUrl(urls.current) : name });

  const openDialog = (kind: Pending['kind']) => {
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

  async function bind(account: ReturnType<typeof forgeAccountsForRemoteHost>[number]) {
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

  const details = [
    { label: f(M.detailRemote), value: name },
    { label: f(M.detailUrl), value: shownUrl },
    { label: f(M.detailTracking), value: tracking },
  ];
  const after = (tone: 'info' | 'warning' | 'danger', items: MessageDescriptor[]) => [{ title: f(M.after), tone, items: items.map((item) => f(item)) }];
  const closeDialog = () => setPending(null);
  const shownStatus = status && status.remoteName === name ? status : null;

  return (
    <>
      {isOpen && target ? (
        <MenuSurface ref={ref} style={style} onDismiss={onClose} aria-label={f(M.label, { name: target.name })} className="w-[20rem] p-1" data-menu="remote">
          <p className="px-2.5 py-1.5 text-xs font-semibold text-text-muted">
            <LtrData>{f(M.header, { name: target.name })}</LtrData>
          </p>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void fetchRemote()}>
            {f(M.fetch, { name })}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => openDialog('rename')}>
            {f(M.rename, { name })}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => openDialog('url')}>
            {f(M.setUrl)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => openDialog('push')}>
            {f(urls.push ? M.editPush : M.setPush)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => openDialog('prune')}>
            {f(M.prune, { name })}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM_DANGER} onClick={() => openDialog('remove')}>
            {f(M.remove, { name })}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            onClick={() => {
              void navigator.clipboard?.writeText(name).then(
                () => toast().success(f(M.toastCopied)),
                (error) => toast().error(errorText(error)),
              );
              close();
            }}
          >
            {f(M.copy)}
          </button>
          <div className={MENU_SEPARATOR} />
          <div className="flex flex-col gap-1.5 px-2.5 py-1.5 text-xs" data-testid="remote-binding">
            <p className="font-semibold text-text">{f(M.bindingTitle)}</p>
            <p className="text-text-muted">{host ? f(M.hostMatched, { host }) : f(M.noUrl)}</p>
            {onRepo && accounts.loading ? <p className="text-text-muted">{f(M.loadingBindings)}</p> : null}
            {binding ? (
              <>
                <p className="text-text">{f(M.linked, { summary: remoteBindingLabel(binding) })}</p>
                <div className="flex flex-wrap gap-1">
                  <button
                    type="button"
                    className="rounded-md border border-border px-2 py-0.5 hover:bg-surface-hover disabled:opacity-50"
                    disabled={saving || statusLoading}
                    onClick={() => void validate()}
                  >
                    {statusLoading && status?.message === f(M.statusValidating) ? f(M.validating) : f(M.validate)}
                  </button>
                  <button
                    type="button"
                    className="rounded-md border border-border px-2 py-0.5 hover:bg-surface-hover disabled:opacity-50"
                    disabled={saving || statusLoading}
                    onClick={() => void testTransport()}
                  >
                    {f(M.transport)}
                  </button>
                  <button
                    type="button"
                    className="rounded-md border border-border px-2 py-0.5 hover:bg-surface-hover disabled:opacity-50"
                    disabled={saving || statusLoading}
                    onClick={() => void clearBinding()}
                  >
                    {f(M.clear)}
                  </button>
                </div>
                <p className="text-text-muted">{f(M.help)}</p>
                {shownStatus ? (
                  <p
                    data-status={shownStatus.tone}
                    className={
                      shownStatus.tone === 'success' ? 'text-[var(--color-success)]' : shownStatus.tone === 'error' ? 'text-danger' : 'text-text-muted'
                    }
                  >
                    {shownStatus.message}
                  </p>
                ) : null}
              </>
            ) : host && candidates.length ? (
              candidates.map((account) => (
                <button
                  key={`${account.providerId}/${account.credential.id}`}
                  type="button"
                  disabled={saving || (onRepo && accounts.loading)}
                  onClick={() => void bind(account)}
                  className="flex flex-col rounded-md border border-border px-2 py-1 text-start hover:bg-surface-hover disabled:opacity-50"
                >
                  <span>{`${account.providerName} / ${account.accountLabel || account.username || account.credential.id}`}</span>
                  <span className="text-text-muted">{account.host}</span>
                </button>
              ))
            ) : (
              <>
                <p className="text-text-muted">{f(M.noAccounts, { host: host || f(M.thisRemote) })}</p>
                <button
                  type="button"
                  className="w-fit rounded-md border border-border px-2 py-0.5 hover:bg-surface-hover"
                  onClick={() => {
                    openRemotesAndAccounts();
                    close();
                  }}
                >
                  {f(M.openIntegrations)}
                </button>
              </>
            )}
          </div>
        </MenuSurface>
      ) : null}

      <ActionDialog
        isOpen={pending?.kind === 'rename'}
        title={f(M.renameTitle)}
        confirmLabel={f(M.renameTitle)}
        description={f(M.renameDescription, { name })}
        badge={f(M.badgeAction)}
        input={{ label: f(M.renameInput), initialValue: name, emptyMessage: f(M.renameEmpty) }}
        riskLevel="low"
        details={details}
        infoBoxes={after('info', [M.rename1, M.rename2, M.rename3])}
        note={f(M.renameNote)}
        maxWidthClass="max-w-2xl"
        onClose={closeDialog}
        onConfirm={async (value) => {
          const newName = (value ?? '').trim();
          if (!newName) throw new Error(f(M.renameEmpty));
          await renameRemoteFlow(flowContext(), newName);
          toast().success(f(M.toastRenamed, { oldName: name, newName }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'url'}
        title={f(M.urlTitle)}
        confirmLabel={f(M.urlConfirm)}
        description={f(M.urlDescription, { name })}
        badge={f(M.badgeNetwork)}
        input={{ label: f(M.urlInput), initialValue: urls.current, emptyMessage: f(M.urlEmpty) }}
        riskLevel="medium"
        details={details}
        infoBoxes={after('warning', [M.url1, M.url2, M.url3])}
        note={f(M.urlNote)}
        maxWidthClass="max-w-2xl"
        onClose={closeDialog}
        onConfirm={async (value) => {
          const url = (value ?? '').trim();
          if (!url) throw new Error(f(M.urlEmpty));
          if (url.startsWith('-')) throw new Error(f(M.urlDash));
          await setRemoteUrlFlow(flowContext(), url);
          toast().success(f(M.toastUrlUpdated, { name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'push'}
        title={f(M.pushTitle)}
        confirmLabel={f(M.pushConfirm)}
        description={f(M.pushDescription, { name })}
        badge={f(M.badgeNetwork)}
        input={{ label: f(M.pushInput), initialValue: urls.push, required: false }}
        riskLevel="medium"
        details={[
          { label: f(M.detailRemote), value: name },
          { label: f(M.detailFetchUrl), value: shownUrl },
          { label: f(M.detailPushUrl), value: urls.push ? displayRemoteUrl(urls.push) : f(M.usesFetchUrl) },
        ]}
        infoBoxes={after('warning', [M.push1, M.push2, M.push3])}
        note={f(M.pushNote)}
        maxWidthClass="max-w-2xl"
        onClose={closeDialog}
        onConfirm={async (value) => {
          const url = (value ?? '').trim();
          if (url.startsWith('-')) throw new Error(f(M.urlDash));
          if (url) await setRemoteUrlFlow(flowContext(), url, { pushUrl: true });
          else await setRemoteUrlFlow(flowContext(), '', { clearPushUrl: true });
          toast().success(f(url ? M.toastPushUpdated : M.toastPushFollows, { name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'prune'}
        title={f(M.pruneTitle)}
        confirmLabel={f(M.pruneTitle)}
        description={f(M.pruneDescription, { name })}
        badge={f(M.badgeMaintenance)}
        riskLevel="medium"
        details={details}
        infoBoxes={after('warning', [M.prune1, M.prune2, M.prune3])}
        note={f(M.pruneNote)}
        maxWidthClass="max-w-2xl"
        onClose={closeDialog}
        onConfirm={async () => {
          await pruneRemoteFlow(flowContext());
          toast().success(f(M.toastPruned, { name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'remove'}
        title={f(M.removeTitle)}
        confirmLabel={f(M.removeTitle)}
        description={f(M.removeDescription, { name })}
        badge={f(M.badgeAction)}
        danger
        riskLevel="high"
        details={details}
        infoBoxes={after('danger', [M.remove1, M.remove2, M.remove3])}
        note={f(M.removeNote)}
        maxWidthClass="max-w-2xl"
        onClose={closeDialog}
        onConfirm={async () => {
          await removeRemoteFlow(flowContext());
          toast().success(f(M.toastRemoved, { name }));
        }}
      />
    </>
  );
}
