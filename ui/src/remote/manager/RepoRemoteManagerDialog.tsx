// "Remotes and Accounts": the open repository's remotes with their URLs and actions, and for each
// remote the saved forge account it uses, with a forge API check and a real Git transport check.
import { useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { normalizeForgeHost } from '../../session/credentials/forgeAccounts';
import { findRemoteBinding, forgeAccountsForRemoteHost, remoteBindingLabel, useRemoteAccounts } from '../../security';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useBridgeAvailable } from '../../shared/contexts';
import { useRepo } from '../../session/pageSession';
import type { Remote } from '../../session/repoSession';
import { LtrData, WrittenText } from '../../shared/DataText';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import { useSync } from '../sync/syncStore';
import { AddRemoteDialog } from './AddRemoteDialog';
import { describeRepoAuthReadiness, describeVaultReadiness, type LoadStatus } from '../../security';
import { CHECK_MESSAGES, runRemoteCheck, type RemoteCheck } from './remoteChecks';
import { pruneRemoteFlow, removeRemoteFlow, renameRemoteFlow, setRemoteUrlFlow } from './remoteFlows';
import { ReadinessBanner, StatusLine, type RowStatus } from '../../security';
import { useVaultReadiness } from '../../security';

const M = {
  title: { id: 'repoRemoteManager.title', defaultMessage: 'Remotes and Accounts' },
  description: {
    id: 'repoRemoteManager.description',
    defaultMessage: 'Manage repository remotes and link each remote to the right forge account from one place.',
  },
  badge: { id: 'repoRemotes.badge.repository', defaultMessage: 'Repository' },
  remoteOne: { id: 'repoRemoteManager.remote.one', defaultMessage: '1 remote' },
  remoteMany: { id: 'repoRemoteManager.remote.many', defaultMessage: '{count} remotes' },
  linkedOne: { id: 'repoRemoteManager.linkedAccount.one', defaultMessage: '1 linked account' },
  linkedMany: { id: 'repoRemoteManager.linkedAccount.many', defaultMessage: '{count} linked accounts' },
  loadingBindings: { id: 'repoRemoteManager.loadingBindings', defaultMessage: 'Loading bindings...' },
  addRemote: { id: 'repoRemotes.action.addRemote', defaultMessage: 'Add remote' },
  addFirst: { id: 'repoRemotes.action.addFirstRemote', defaultMessage: 'Add first remote' },
  openIntegrations: { id: 'repoRemoteManager.action.openIntegrations', defaultMessage: 'Open Integrations' },
  openVault: { id: 'repoRemoteManager.action.openVault', defaultMessage: 'Open Vault' },
  emptyTitle: { id: 'repoRemoteManager.empty.title', defaultMessage: 'No remotes configured for this repository.' },
  emptyDescription: {
    id: 'repoRemoteManager.empty.description',
    defaultMessage: 'Add a remote first, then link it to the right forge account without leaving this workspace.',
  },
  customHost: { id: 'repoRemoteManager.host.custom', defaultMessage: 'Custom host' },
  fetch: { id: 'repoRemotes.action.fetch', defaultMessage: 'Fetch' },
  push: { id: 'repoRemotes.action.push', defaultMessage: 'Push' },
  noFetchUrl: { id: 'repoRemoteManager.noFetchUrl', defaultMessage: 'No fetch URL configured yet.' },
  usesFetchUrl: { id: 'repoRemoteManager.usesFetchUrl', defaultMessage: 'Uses the fetch URL' },
  rename: { id: 'repoRemoteManager.action.rename', defaultMessage: 'Rename' },
  editFetch: { id: 'repoRemoteManager.action.editFetchUrl', defaultMessage: 'Edit fetch URL' },
  editPush: { id: 'repoRemoteManager.action.editPushUrl', defaultMessage: 'Edit push URL' },
  prune: { id: 'repoRemoteManager.action.prune', defaultMessage: 'Prune' },
  remove: { id: 'repoRemoteManager.action.remove', defaultMessage: 'Remove' },
  accountBinding: { id: 'repoRemoteManager.accountBinding', defaultMessage: 'Account binding' },
  unlink: { id: 'repoRemoteManager.action.unlink', defaultMessage: 'Unlink' },
  bindingHelp: {
    id: 'repoRemoteManager.binding.help',
    defaultMessage:
      'Validate forge access checks the provider API. Test Git transport runs a real Git authentication round-trip against this remote using the current repository binding and credential helper.',
  },
  noLinked: { id: 'repoRemoteManager.noLinkedAccount', defaultMessage: 'No forge account is linked to this remote yet.' },
  noMatching: { id: 'repoRemoteManager.noMatchingAccounts', defaultMessage: 'No matching forge accounts found for this host.' },
  link: { id: 'repoRemotes.action.linkAccount', defaultMessage: 'Link {account}' },
  fetched: { id: 'repoRemotes.toast.fetched', defaultMessage: 'Fetched {remote} successfully' },
  fetchFailed: { id: 'repoRemoteManager.toast.fetchFailed', defaultMessage: 'Failed to fetch {remote}: {error}' },
  renamed: { id: 'repoRemoteManager.toast.renamed', defaultMessage: 'Renamed remote {remote} to {next}' },
  updatedUrl: { id: 'repoRemoteManager.toast.updatedUrl', defaultMessage: 'Updated URL for {remote}' },
  updatedPush: { id: 'repoRemoteManager.toast.updatedPushUrl', defaultMessage: 'Updated push URL for {remote}' },
  pushFollows: { id: 'repoRemoteManager.toast.pushUrlFollowsFetch', defaultMessage: 'Push URL for {remote} now follows the fetch URL' },
  pruned: { id: 'repoRemoteManager.toast.pruned', defaultMessage: 'Pruned {remote}' },
  removed: { id: 'repoRemoteManager.toast.removed', defaultMessage: 'Removed remote {remote}' },
  linked: { id: 'repoRemotes.status.linked', defaultMessage: 'Linked {remote} to {account}.' },
  linkFailed: { id: 'repoRemotes.status.linkFailed', defaultMessage: 'Link failed: {error}' },
  unlinked: { id: 'repoRemotes.status.unlinked', defaultMessage: 'Unlinked {remote}.' },
  unlinkFailed: { id: 'repoRemotes.status.unlinkFailed', defaultMessage: 'Unlink failed: {error}' },
  renameTitle: { id: 'repoRemoteManager.dialog.rename.title', defaultMessage: 'Rename {remote}' },
  renameDescription: { id: 'repoRemoteManager.dialog.rename.description', defaultMessage: 'Update the remote name and keep the repository state in sync.' },
  renameConfirm: { id: 'repoRemoteManager.dialog.rename.confirm', defaultMessage: 'Rename remote' },
  remoteName: { id: 'repoRemoteManager.dialog.remoteName', defaultMessage: 'Remote name' },
  remoteNameRequired: { id: 'repoRemoteManager.dialog.remoteNameRequired', defaultMessage: 'Remote name is required.' },
  urlTitle: { id: 'repoRemoteManager.dialog.updateUrl.title', defaultMessage: 'Update URL for {remote}' },
  urlDescription: { id: 'repoRemoteManager.dialog.updateUrl.description', defaultMessage: 'Replace the primary fetch URL for this remote.' },
  urlConfirm: { id: 'repoRemoteManager.dialog.updateUrl.confirm', defaultMessage: 'Update fetch URL' },
  fetchUrl: { id: 'repoRemoteManager.dialog.fetchUrl', defaultMessage: 'Fetch URL' },
  urlRequired: { id: 'repoRemoteManager.dialog.remoteUrlRequired', defaultMessage: 'Remote URL is required.' },
  pushTitle: { id: 'repoRemoteManager.dialog.updatePush.title', defaultMessage: 'Update push URL for {remote}' },
  pushDescription: {
    id: 'repoRemoteManager.dialog.updatePush.description',
    defaultMessage: 'Set a dedicated push URL for this remote. Leave it blank if push should use the fetch URL.',
  },
  pushConfirm: { id: 'repoRemoteManager.dialog.updatePush.confirm', defaultMessage: 'Update push URL' },
  pushUrl: { id: 'repoRemoteManager.dialog.pushUrl', defaultMessage: 'Push URL' },
  pushNote: {
    id: 'repoRemoteManager.dialog.pushUrlNote',
    defaultMessage: 'When empty, Ostrel removes the dedicated push URL and Git falls back to the fetch URL.',
  },
  pruneTitle: { id: 'repoRemoteManager.dialog.prune.title', defaultMessage: 'Prune {remote}' },
  pruneDescription: {
    id: 'repoRemoteManager.dialog.prune.description',
    defaultMessage: 'Remove stale remote-tracking refs that no longer exist on the server.',
  },
  pruneConfirm: { id: 'repoRemoteManager.dialog.prune.confirm', defaultMessage: 'Prune remote' },
  removeTitle: { id: 'repoRemoteManager.dialog.remove.title', defaultMessage: 'Remove {remote}' },
  removeDescription: {
    id: 'repoRemoteManager.dialog.remove.description',
    defaultMessage: 'Delete the remote from this repository. Local branches stay on disk but may need a new upstream afterwards.',
  },
  removeConfirm: { id: 'repoRemoteManager.dialog.remove.confirm', defaultMessage: 'Remove remote' },
  remoteFallback: { id: 'repoRemoteManager.remoteFallback', defaultMessage: 'remote' },
  validate: CHECK_MESSAGES.validate,
  transport: CHECK_MESSAGES.transport,
} satisfies Record<string, MessageDescriptor>;

// Recoveries name a remote by its address without any user name or password in it.
const shownUrl = (remote: Remote) => (remote.urls[0] ? displayRemoteUrl(remote.urls[0]) : undefined);

type Pending = { kind: 'rename' | 'fetchUrl' | 'pushUrl' | 'prune' | 'remove'; remote: Remote } | null;

/** The binding status of the open repository as the readiness rules read it. */
export function bindingStatusFor(repoId: string | null, storeRepoId: string | null, loading: boolean, error: string | null): LoadStatus {
  if (!repoId) return 'idle';
  if (loading || storeRepoId !== repoId) return 'loading';
  if (error) return 'error';
  return 'ready';
}

export interface RepoRemoteManagerDialogProps {
  isOpen: boolean;
  onClose(): void;
  /** Opens the add form straight away (the sidebar's "Add Remote"). */
  startWithAdd?: boolean;
}

export function RepoRemoteManagerDialog({ isOpen, onClose, startWithAdd = false }: RepoRemoteManagerDialogProps) {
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

  const closePending = () => setPending(null);
  const pendingName = pending?.remote.name ?? f(M.remoteFallback);
  const session = useRepo.getState();

  return (
    <>
      <ModalShell isOpen={isOpen && !startWithAdd} onClose={onClose} title={f(M.title)} description={f(M.description)} badge={f(M.badge)} size="5xl">
        <div className="flex flex-col gap-4 text-sm" data-testid="remote-manager">
          <div className="flex flex-wrap items-center gap-2">
            <span className="rounded-full border border-border px-2 py-0.5 text-xs">
              {remotes.length === 1 ? f(M.remoteOne) : f(M.remoteMany, { count: remotes.length })}
            </span>
            <span className="rounded-full border border-border px-2 py-0.5 text-xs">
              {bindings.length === 1 ? f(M.linkedOne) : f(M.linkedMany, { count: bindings.length })}
            </span>
            <span className="rounded-full border border-border px-2 py-0.5 text-xs" data-testid="auth-status">
              {auth.statusLabel}
            </span>
            {accounts.loading ? <span className="text-xs text-text-muted">{f(M.loadingBindings)}</span> : null}
            <span className="grow" />
            <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={() => setAddOpen(true)}>
              {f(M.addRemote)}
            </button>
            <button type="button" className={BUTTON_NEUTRAL} onClick={openIntegrations}>
              {f(M.openIntegrations)}
            </button>
            <button type="button" className={BUTTON_NEUTRAL} onClick={openVault}>
              {f(M.openVault)}
            </button>
          </div>
          <ReadinessBanner
            vault={vault}
            chips={[vault.label, auth.coverageLabel]}
            reasons={[vault.message, auth.reason]}
            onRecheck={bridge ? () => void refresh() : undefined}
          />
          {remotes.length === 0 ? (
            <div className="flex flex-col items-start gap-2 rounded-xl border border-dashed border-border p-4">
              <p className="font-medium">{f(M.emptyTitle)}</p>
              <p className="text-text-muted">{f(M.emptyDescription)}</p>
              <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={() => setAddOpen(true)}>
                {f(M.addFirst)}
              </button>
            </div>
          ) : (
            remotes.map((remote) => {
              const binding = findRemoteBinding(bindings, remote.name);
              const fetchUrl = remote.urls[0];
              const pushUrl = remote.urls[1];
              const host = normalizeForgeHost(pushUrl ?? fetchUrl ?? '') || f(M.customHost);
              const matching = fetchUrl ? forgeAccountsForRemoteHost(credentials, fetchUrl) : [];
              const state = states[remote.name];
              const saving = accounts.savingRemoteName === remote.name;
              const checksDisabled = saving || !auth.ready || state?.tone === 'loading';
              return (
                <section key={remote.name} data-remote={remote.name} className="flex flex-col gap-3 rounded-xl border border-border p-3">
                  <div className="flex flex-wrap items-center gap-2">
                    <LtrData className="text-base font-semibold">{remote.name}</LtrData>
                    <LtrData className="rounded-full border border-border px-2 py-0.5 text-xs text-text-muted">{host}</LtrData>
                  </div>
                  <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1">
                    <dt className="text-text-muted">{f(M.fetch)}</dt>
                    <dd data-field="fetch-url" className="[overflow-wrap:anywhere]">
                      {fetchUrl ? <LtrData>{displayRemoteUrl(fetchUrl)}</LtrData> : f(M.noFetchUrl)}
                    </dd>
                    <dt className="text-text-muted">{f(M.push)}</dt>
                    <dd data-field="push-url" className="[overflow-wrap:anywhere]">
                      {pushUrl ? <LtrData>{displayRemoteUrl(pushUrl)}</LtrData> : f(M.usesFetchUrl)}
                    </dd>
                  </dl>
                  <div className="flex flex-wrap gap-2">
                    <button type="button" className={BUTTON_NEUTRAL} disabled={syncLoading} onClick={() => void fetchRemote(remote.name)}>
                      {f(M.fetch)}
                    </button>
                    <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'rename', remote })}>
                      {f(M.rename)}
                    </button>
                    <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'fetchUrl', remote })}>
                      {f(M.editFetch)}
                    </button>
                    <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'pushUrl', remote })}>
                      {f(M.editPush)}
                    </button>
                    <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'prune', remote })}>
                      {f(M.prune)}
                    </button>
                    <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'remove', remote })}>
                      {f(M.remove)}
                    </button>
                  </div>
                  <div className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted/40 p-3" data-testid="binding-box">
                    <h4 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.accountBinding)}</h4>
                    {binding ? (
                      <>
                        <WrittenText className="font-medium">{remoteBindingLabel(binding)}</WrittenText>
                        <div className="flex flex-wrap gap-2">
                          <button
                            type="button"
                            className={BUTTON_NEUTRAL}
                            disabled={checksDisabled}
                            title={auth.ready ? undefined : auth.reason}
                            onClick={() => check(remote.name, 'validate')}
                          >
                            {f(M.validate)}
                          </button>
                          <button
                            type="button"
                            className={BUTTON_NEUTRAL}
                            disabled={checksDisabled}
                            title={auth.ready ? undefined : auth.reason}
                            onClick={() => check(remote.name, 'transport')}
                          >
                            {f(M.transport)}
                          </button>
                          <button
                            type="button"
                            className={BUTTON_NEUTRAL}
                            disabled={saving}
                            onClick={() => {
                              if (!repoId) return;
                              useRemoteAccounts
                                .getState()
                                .clearBinding(repoId, remote.name)
                                .then(() => setState(remote.name, { tone: 'success', message: f(M.unlinked, { remote: remote.name }) }))
                                .catch((failure) => setState(remote.name, { tone: 'error', message: f(M.unlinkFailed, { error: errorText(failure) }) }));
                            }}
                          >
                            {f(M.unlink)}
                          </button>
                        </div>
                        {!auth.ready ? <p className="text-risk-medium">{auth.reason}</p> : null}
                        <p className="text-xs text-text-muted">{f(M.bindingHelp)}</p>
                      </>
                    ) : (
                      <>
                        <p className="text-text-muted">{f(M.noLinked)}</p>
                        <div className="flex flex-wrap gap-2">
                          {matching.length === 0 ? <span className="text-text-muted">{f(M.noMatching)}</span> : null}
                          {matching.map((account) => (
                            <button
                              key={account.credential.id}
                              type="button"
                              className={BUTTON_OUTLINE_ACCENT}
                              disabled={saving}
                              onClick={() => {
                                if (!repoId) return;
                                useRemoteAccounts
                                  .getState()
                                  .setBinding(repoId, remote.name, account.providerId, account.host, account.credential.id)
                                  .then(() =>
                                    setState(remote.name, { tone: 'success', message: f(M.linked, { remote: remote.name, account: account.accountLabel }) }),
                                  )
                                  .catch((failure) => setState(remote.name, { tone: 'error', message: f(M.linkFailed, { error: errorText(failure) }) }));
                              }}
                            >
                              {f(M.link, { account: account.accountLabel })}
                            </button>
                          ))}
                          <button type="button" className={BUTTON_NEUTRAL} onClick={openIntegrations}>
                            {f(M.openIntegrations)}
                          </button>
                          <button type="button" className={BUTTON_NEUTRAL} onClick={openVault}>
                            {f(M.openVault)}
                          </button>
                        </div>
                      </>
                    )}
                  </div>
                  {state ? <StatusLine status={state} /> : null}
                </section>
              );
            })
          )}
        </div>
      </ModalShell>
      <AddRemoteDialog
        isOpen={isOpen && addOpen}
        onClose={() => (startWithAdd ? onClose() : setAddOpen(false))}
        onSuccess={(remote) => useRepo.getState().addRemote({ name: remote.name, urls: [remote.url] })}
      />
      <ActionDialog
        isOpen={pending?.kind === 'rename'}
        title={f(M.renameTitle, { remote: pendingName })}
        description={f(M.renameDescription)}
        confirmLabel={f(M.renameConfirm)}
        input={{
          label: f(M.remoteName),
          placeholder: 'upstream',
          initialValue: pending?.remote.name ?? '',
          required: true,
          emptyMessage: f(M.remoteNameRequired),
        }}
        onClose={closePending}
        onConfirm={async (value) => {
          if (!pending || !repoId || !value) return;
          await renameRemoteFlow({
            repoId,
            remoteName: pending.remote.name,
            nextName: value,
            currentUrl: shownUrl(pending.remote) ?? pending.remote.name,
            renameRemote: session.renameRemote,
          });
          toast.success(f(M.renamed, { remote: pending.remote.name, next: value }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'fetchUrl'}
        title={f(M.urlTitle, { remote: pendingName })}
        description={f(M.urlDescription)}
        confirmLabel={f(M.urlConfirm)}
        input={{
          label: f(M.fetchUrl),
          placeholder: 'https://git.example.com/team/project.git',
          initialValue: pending?.remote.urls[0] ?? '',
          required: true,
          emptyMessage: f(M.urlRequired),
        }}
        onClose={closePending}
        onConfirm={async (value) => {
          if (!pending || !repoId || !value) return;
          await setRemoteUrlFlow({ repoId, remoteName: pending.remote.name, nextUrl: value, updateRemoteUrl: session.updateRemoteUrl });
          toast.success(f(M.updatedUrl, { remote: pending.remote.name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'pushUrl'}
        title={f(M.pushTitle, { remote: pendingName })}
        description={f(M.pushDescription)}
        confirmLabel={f(M.pushConfirm)}
        note={f(M.pushNote)}
        input={{ label: f(M.pushUrl), placeholder: 'git@git.example.com:team/project.git', initialValue: pending?.remote.urls[1] ?? '', required: false }}
        onClose={closePending}
        onConfirm={async (value) => {
          if (!pending || !repoId) return;
          const next = (value ?? '').trim();
          if (!next) {
            await setRemoteUrlFlow({
              repoId,
              remoteName: pending.remote.name,
              nextUrl: '',
              target: 'push',
              clearPushUrl: true,
              updateRemoteUrl: session.updateRemoteUrl,
            });
            toast.success(f(M.pushFollows, { remote: pending.remote.name }));
          } else {
            await setRemoteUrlFlow({ repoId, remoteName: pending.remote.name, nextUrl: next, target: 'push', updateRemoteUrl: session.updateRemoteUrl });
            toast.success(f(M.updatedPush, { remote: pending.remote.name }));
          }
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'prune'}
        title={f(M.pruneTitle, { remote: pendingName })}
        description={f(M.pruneDescription)}
        confirmLabel={f(M.pruneConfirm)}
        riskLevel="medium"
        onClose={closePending}
        onConfirm={async () => {
          if (!pending || !repoId) return;
          await pruneRemoteFlow({ repoId, remoteName: pending.remote.name, currentUrl: shownUrl(pending.remote) });
          toast.success(f(M.pruned, { remote: pending.remote.name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'remove'}
        title={f(M.removeTitle, { remote: pendingName })}
        description={f(M.removeDescription)}
        confirmLabel={f(M.removeConfirm)}
        danger
        riskLevel="high"
        onClose={closePending}
        onConfirm={async () => {
          if (!pending || !repoId) return;
          await removeRemoteFlow({ repoId, remoteName: pending.remote.name, currentUrl: shownUrl(pending.remote), removeRemote: session.removeRemote });
          toast.success(f(M.removed, { remote: pending.remote.name }));
        }}
      />
    </>
  );
}
