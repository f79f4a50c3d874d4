// The credentials vault: secrets kept in the operating system's credential store, how each relates
// to forge accounts and to the open repository's remotes, and the add, replace, reveal and delete
// flows. A revealed secret is on screen only in the "Secret visible" panel and is forgotten when
// the user hides it, when the repository changes and when this view goes away.
import { useEffect, useRef, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import type { AccountPreference, CredentialEntry } from '../../session/credentials/forgeAccounts';
import { readBindings, useRemoteAccounts, type RemoteBinding } from '../../security';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT, ErrorBox } from '../../shared/dialogs/DialogSections';
import { useRepoPicker } from '../../shared/surfaces/repoPickerStore';
import { describeRepoAuthReadiness, describeVaultReadiness, type LoadStatus } from '../../security';
import { ReadinessBanner, StatusLine, type RowStatus } from '../../security';
import { CHECK_MESSAGES, runRemoteCheck, type RemoteCheck } from '../manager/remoteChecks';
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';
import { useVaultReadiness } from '../../security';
import { useRepo } from '../../session/pageSession';
import { LtrData, WrittenText } from '../../shared/DataText';
import { CARD, SectionHeader } from '../../security';
import { CredentialDialog } from '../../security';
import { describeCredential, kindText, preferencesFromReply, remotesMatchingHost } from '../../security';

const M = {
  title: { id: 'vault.title', defaultMessage: 'Credentials Vault' },
  description: { id: 'vault.description', defaultMessage: 'Store forge tokens and passwords in the OS vault, not in repository files.' },
  openRepo: { id: 'vault.openRepository', defaultMessage: 'Open Repository Workspace' },
  remotesAccounts: { id: 'vault.remotesAndAccounts', defaultMessage: 'Remotes and Accounts' },
  add: { id: 'vault.addCredential', defaultMessage: 'Add credential' },
  readinessCaption: { id: 'vault.readiness.caption', defaultMessage: 'Credentials vault readiness' },
  readyLine1: {
    id: 'vault.readiness.ready1',
    defaultMessage: 'New credentials, replacements and reveals will use the operating system vault instead of repository files.',
  },
  readyLine2: { id: 'vault.readiness.ready2', defaultMessage: 'Ostrel keeps secrets outside the working tree and outside tracked config files.' },
  blockedLine1: { id: 'vault.readiness.blocked1', defaultMessage: 'Saving or replacing secrets is blocked until native secure storage works again.' },
  blockedLine2: {
    id: 'vault.readiness.blocked2',
    defaultMessage: 'Ostrel refuses plaintext fallback, so repository files and config stay clean even when the vault is unavailable.',
  },
  repoOpen: { id: 'vault.chip.repoOpen', defaultMessage: 'Repository open' },
  repoNeeded: { id: 'vault.chip.repoNeeded', defaultMessage: 'Repository needed' },
  remoteOne: { id: 'vault.chip.remoteOne', defaultMessage: '1 remote configured' },
  remoteMany: { id: 'vault.chip.remoteMany', defaultMessage: '{count} remotes configured' },
  remotesNeeded: { id: 'vault.chip.remotesNeeded', defaultMessage: 'Remotes needed' },
  remotesPending: { id: 'vault.chip.remotesPending', defaultMessage: 'Remotes pending repo' },
  bindingsChecking: { id: 'vault.chip.bindingsChecking', defaultMessage: 'Checking bindings' },
  bindingOne: { id: 'vault.chip.bindingOne', defaultMessage: '1 binding linked' },
  bindingMany: { id: 'vault.chip.bindingMany', defaultMessage: '{count} bindings linked' },
  bindingsNeeded: { id: 'vault.chip.bindingsNeeded', defaultMessage: 'Bindings needed' },
  bindingsPending: { id: 'vault.chip.bindingsPending', defaultMessage: 'Bindings pending repo' },
  secretVisible: { id: 'vault.secret.visible', defaultMessage: 'Secret visible' },
  secretVisibleLabel: { id: 'vault.secret.visibleLabel', defaultMessage: '{label} is visible in plain text on this screen until you hide it.' },
  secretVisibleUnknown: { id: 'vault.secret.visibleUnknown', defaultMessage: 'A secret is visible in plain text on this screen until you hide it.' },
  hide: { id: 'vault.secret.hide', defaultMessage: 'Hide' },
  empty: { id: 'vault.empty', defaultMessage: 'Vault is empty.' },
  forgeRelationship: { id: 'vault.forge.relationship', defaultMessage: 'Forge relationship' },
  checkingDefault: { id: 'vault.forge.checkingDefault', defaultMessage: 'Checking default account...' },
  defaultUnavailable: { id: 'vault.forge.defaultUnavailable', defaultMessage: 'Default status unavailable' },
  defaultFor: { id: 'vault.forge.defaultFor', defaultMessage: 'Default account for {provider} @ {host}' },
  notDefaultFor: { id: 'vault.forge.notDefaultFor', defaultMessage: 'Not default for {provider} @ {host}' },
  checkingRemotes: { id: 'vault.forge.checkingRemotes', defaultMessage: 'Checking repo remotes...' },
  remotesUnavailable: { id: 'vault.forge.remotesUnavailable', defaultMessage: 'Remote links unavailable' },
  linkedRemote: { id: 'vault.forge.linkedRemote', defaultMessage: 'Linked remote: {remote}' },
  noRemotesLinked: { id: 'vault.forge.noRemotesLinked', defaultMessage: 'No remotes linked in this repo' },
  openRepoForLinks: { id: 'vault.forge.openRepoForLinks', defaultMessage: 'Open a repository to inspect remote links' },
  linkedSummary: {
    id: 'vault.forge.linkedSummary',
    defaultMessage:
      'This credential is currently linked to {remotes}. You can validate forge access or test Git transport inline here, and use Remotes and Accounts for link changes.',
  },
  matchingOne: {
    id: 'vault.forge.matchingOne',
    defaultMessage: 'This repository has 1 remote matching {host}. Use Remotes and Accounts to link or replace bindings.',
  },
  matchingMany: {
    id: 'vault.forge.matchingMany',
    defaultMessage: 'This repository has {count} remotes matching {host}. Use Remotes and Accounts to link or replace bindings.',
  },
  matchingNone: {
    id: 'vault.forge.matchingNone',
    defaultMessage: 'No current repo remote matches {host} yet. Use Remotes and Accounts to add a remote or review bindings.',
  },
  validate: CHECK_MESSAGES.validate,
  transport: CHECK_MESSAGES.transport,
  review: { id: 'vault.forge.review', defaultMessage: 'Review in Remotes & Accounts' },
  noUsername: { id: 'vault.card.noUsername', defaultMessage: 'No username' },
  service: { id: 'vault.card.service', defaultMessage: 'Service: {service}' },
  host: { id: 'vault.card.host', defaultMessage: 'Host: {host}' },
  reveal: { id: 'vault.card.reveal', defaultMessage: 'Reveal secret' },
  replace: { id: 'vault.card.replace', defaultMessage: 'Replace credential' },
  remove: { id: 'vault.card.delete', defaultMessage: 'Delete credential' },
  cardNote: {
    id: 'vault.card.note',
    defaultMessage:
      'Managed as an OS-vault credential record and kept outside the repository working tree. Use the readiness card above to confirm the native secure store is currently writable and readable.',
  },
  updated: { id: 'vault.card.updated', defaultMessage: 'Updated {date}' },
  created: { id: 'vault.card.created', defaultMessage: 'Created {date}' },
  deleteDescription: { id: 'vault.delete.description', defaultMessage: 'Remove {label} from the OS credential vault?' },
  badge: { id: 'vault.badge', defaultMessage: 'Credentials Vault' },
  credential: { id: 'vault.delete.credential', defaultMessage: 'Credential' },
  type: { id: 'vault.form.type', defaultMessage: 'Type' },
  usernameOrHost: { id: 'vault.form.username', defaultMessage: 'Username or host' },
  notSet: { id: 'vault.notSet', defaultMessage: 'Not set' },
  afterTitle: { id: 'vault.after.title', defaultMessage: 'After this action' },
  deleteAfter1: {
    id: 'vault.delete.after1',
    defaultMessage: 'Ostrel attempts to remove the local vault entry and stops if the secure store reports a failure.',
  },
  deleteAfter2: {
    id: 'vault.delete.after2',
    defaultMessage: 'Once removal succeeds, integrations or Git operations using this entry will require a new credential before they can authenticate again.',
  },
  deleteAfter3: { id: 'vault.delete.after3', defaultMessage: 'This does not change remote repositories or revoke the token on the forge side.' },
  deleteNote: { id: 'vault.delete.note', defaultMessage: 'Delete the local vault entry only when you are sure this machine should stop using it.' },
} satisfies Record<string, MessageDescriptor>;

type Status = 'idle' | 'loading' | 'ready' | 'error';

export function VaultSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const path = useRepo((state) => state.path);
  const remotes = useRepo((state) => state.remotes);
  const { items, loading, saving, error, removingId, revealingId, secret } = useCredentials();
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

  const vault = describeVaultReadiness(bridgeReady, readiness);
  const bindingStatus: LoadStatus = !repoId ? 'idle' : repoLinks.status === 'idle' ? 'loading' : repoLinks.status;
  const auth = describeRepoAuthReadiness({
    bridge: bridgeReady,
    vault: readiness,
    repoId,
    remoteCount: remotes.length,
    bindingStatus,
    bindingCount: repoLinks.bindings.length,
  });
  const vaultOk = bridgeReady && readiness.available;
  const shownSecretEntry = secret ? items.find((item) => item.id === secret.id) : undefined;
  const openPicker = () => useRepoPicker.getState().openPicker('open');
  const openManager = () => useRemoteManager.getState().openManager();
  const date = (value?: number) => (value ? new Date(value > 1e12 ? value : value * 1000).toLocaleDateString(intl.locale) : '');

  const remoteChip = !repoId
    ? f(M.remotesPending)
    : remotes.length === 0
      ? f(M.remotesNeeded)
      : remotes.length === 1
        ? f(M.remoteOne)
        : f(M.remoteMany, { count: remotes.length });
  const bindingChip = !repoId
    ? f(M.bindingsPending)
    : repoLinks.status === 'loading'
      ? f(M.bindingsChecking)
      : repoLinks.bindings.length === 0
        ? f(M.bindingsNeeded)
        : repoLinks.bindings.length === 1
          ? f(M.bindingOne)
          : f(M.bindingMany, { count: repoLinks.bindings.length });

  const runTest = (credentialId: string, remote: string, kind: RemoteCheck) =>
    void runRemoteCheck(kind, repoId, path, remote, (status) => setTests((old) => ({ ...old, [`${credentialId}:${remote}`]: status })));

  return (
    <div className="flex flex-col gap-4">
      <section className={CARD}>
        <SectionHeader
          title={f(M.title)}
          description={f(M.description)}
          action={
            <span className="flex flex-wrap gap-2">
              {repoId ? (
                <button type="button" className={BUTTON_NEUTRAL} onClick={openManager}>
                  {f(M.remotesAccounts)}
                </button>
              ) : (
                <button type="button" className={BUTTON_NEUTRAL} onClick={openPicker}>
                  {f(M.openRepo)}
                </button>
              )}
              <button type="button" className={BUTTON_ACCENT} disabled={!bridgeReady || loading || saving} onClick={() => setDialog({ mode: 'add' })}>
                {f(M.add)}
              </button>
            </span>
          }
        />
        <ReadinessBanner
          vault={vault}
          chips={[f(M.readinessCaption), vault.label, repoId ? f(M.repoOpen) : f(M.repoNeeded), remoteChip, bindingChip, auth.statusLabel]}
          reasons={[
            vault.message,
            ...(vaultOk ? [f(M.readyLine1), f(M.readyLine2)] : [f(M.blockedLine1), f(M.blockedLine2)]),
            auth.reason,
            readiness.detail ?? '',
          ]}
          onRecheck={bridgeReady ? () => void refresh() : undefined}
        />
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {secret ? (
          <div
            role="status"
            data-testid="secret-visible"
            className="flex flex-col gap-2 rounded-xl border border-risk-medium-border bg-risk-medium-bg px-3 py-2.5 text-sm"
          >
            <p className="text-xs font-semibold tracking-wide uppercase">{f(M.secretVisible)}</p>
            <p>{shownSecretEntry ? f(M.secretVisibleLabel, { label: shownSecretEntry.label }) : f(M.secretVisibleUnknown)}</p>
            <code dir="ltr" className="rounded border border-border bg-surface px-2 py-1 font-mono break-all select-all">
              {secret.secret}
            </code>
            <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} onClick={() => useCredentials.getState().clearSecret()}>
              {f(M.hide)}
            </button>
          </div>
        ) : null}
      </section>

      {items.length === 0 && !loading ? <p className="text-sm text-text-muted">{f(M.empty)}</p> : null}
      <div className="flex flex-col gap-3" data-testid="credential-cards">
        {items.map((item) => {
          const view = describeCredential(item, defaults.preferences, repoLinks.bindings);
          const account = view.account;
          return (
            <article key={item.id} data-credential={item.id} className={CARD}>
              {account ? (
                <div className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted/40 p-3 text-sm" data-testid="forge-relationship">
                  <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.forgeRelationship)}</p>
                  <p data-field="default">
                    {defaults.status === 'loading' || defaults.status === 'idle'
                      ? f(M.checkingDefault)
                      : defaults.status === 'error'
                        ? f(M.defaultUnavailable)
                        : view.isDefault
                          ? f(M.defaultFor, { provider: account.providerName, host: account.host })
                          : f(M.notDefaultFor, { provider: account.providerName, host: account.host })}
                  </p>
                  {!repoId ? (
                    <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} onClick={openPicker}>
                      {f(M.openRepoForLinks)}
                    </button>
                  ) : repoLinks.status === 'loading' || repoLinks.status === 'idle' ? (
                    <p>{f(M.checkingRemotes)}</p>
                  ) : repoLinks.status === 'error' ? (
                    <p className="text-risk-medium">{f(M.remotesUnavailable)}</p>
                  ) : (
                    <>
                      <div className="flex flex-wrap gap-1" data-field="linked">
                        {view.linkedRemotes.length === 0 ? <span>{f(M.noRemotesLinked)}</span> : null}
                        {view.linkedRemotes.map((remote) => (
                          <span key={remote} className="rounded-full border border-border px-2 py-0.5 text-xs">
                            {f(M.linkedRemote, { remote })}
                          </span>
                        ))}
                      </div>
                      <p className="text-text-muted">
                        {view.linkedRemotes.length > 0
                          ? f(M.linkedSummary, { remotes: view.linkedRemotes.join(', ') })
                          : (() => {
                              const count = remotesMatchingHost(remotes, account.host);
                              if (count === 0) return f(M.matchingNone, { host: account.host });
                              return count === 1 ? f(M.matchingOne, { host: account.host }) : f(M.matchingMany, { count, host: account.host });
                            })()}
                      </p>
                      {view.linkedRemotes.map((remote) => {
                        const state = tests[`${item.id}:${remote}`];
                        const busy = state?.tone === 'loading';
                        return (
                          <div key={remote} className="flex flex-col gap-1" data-linked-remote={remote}>
                            <div className="flex flex-wrap items-center gap-2">
                              <LtrData className="font-medium">{remote}</LtrData>
                              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => runTest(item.id, remote, 'validate')}>
                                {f(M.validate)}
                              </button>
                              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => runTest(item.id, remote, 'transport')}>
                                {f(M.transport)}
                              </button>
                              <button type="button" className={BUTTON_NEUTRAL} onClick={openManager}>
                                {f(M.review)}
                              </button>
                            </div>
                            {state ? <StatusLine status={state} /> : null}
                          </div>
                        );
                      })}
                    </>
                  )}
                </div>
              ) : null}
              <div className="flex flex-wrap items-start justify-between gap-2">
                <div className="min-w-0 text-sm">
                  <p className="text-base font-semibold [overflow-wrap:anywhere]" data-field="label">
                    <WrittenText>{item.label}</WrittenText>
                  </p>
                  <p className="text-text-muted">{f(kindText(item.kind))}</p>
                  <p className="[overflow-wrap:anywhere]">{item.username ? <LtrData>{item.username}</LtrData> : f(M.noUsername)}</p>
                  {item.service ? <p className="text-text-muted">{f(M.service, { service: item.service })}</p> : null}
                  {item.host ? <p className="text-text-muted">{f(M.host, { host: item.host })}</p> : null}
                </div>
                <div className="flex flex-wrap gap-2">
                  <button
                    type="button"
                    className={BUTTON_OUTLINE_ACCENT}
                    disabled={!bridgeReady || revealingId === item.id}
                    onClick={() =>
                      void useCredentials
                        .getState()
                        .reveal(item.id)
                        // A failed reveal opens its recovery dialog in the store.
                        .catch(() => {})
                    }
                  >
                    {f(M.reveal)}
                  </button>
                  <button
                    type="button"
                    className={BUTTON_NEUTRAL}
                    disabled={!bridgeReady || saving}
                    onClick={() => setDialog({ mode: 'replace', entry: item })}
                  >
                    {f(M.replace)}
                  </button>
                  <button type="button" className={BUTTON_DANGER} disabled={!bridgeReady || removingId === item.id} onClick={() => setDeleting(item)}>
                    {f(M.remove)}
                  </button>
                </div>
              </div>
              <p className="text-xs text-text-muted">{f(M.cardNote)}</p>
              <p className="flex flex-wrap gap-x-3 text-xs text-text-muted">
                {item.updatedAt ? <span>{f(M.updated, { date: date(item.updatedAt) })}</span> : null}
                {item.createdAt ? <span>{f(M.created, { date: date(item.createdAt) })}</span> : null}
              </p>
            </article>
          );
        })}
      </div>

      <CredentialDialog state={dialog} onClose={() => setDialog(null)} />
      <ActionDialog
        isOpen={deleting !== null}
        title={f(M.remove)}
        description={f(M.deleteDescription, { label: deleting?.label ?? '' })}
        confirmLabel={f(M.remove)}
        badge={f(M.badge)}
        danger
        riskLevel="high"
        details={[
          { label: f(M.credential), value: deleting?.label ?? '' },
          { label: f(M.type), value: deleting ? f(kindText(deleting.kind)) : '' },
          { label: f(M.usernameOrHost), value: deleting?.username || f(M.notSet) },
        ]}
        infoBoxes={[{ title: f(M.afterTitle), tone: 'danger', items: [f(M.deleteAfter1), f(M.deleteAfter2), f(M.deleteAfter3)] }]}
        note={f(M.deleteNote)}
        onClose={() => setDeleting(null)}
        onConfirm={async () => {
          if (deleting) await useCredentials.getState().remove(deleting.id);
        }}
      />
    </div>
  );
}
