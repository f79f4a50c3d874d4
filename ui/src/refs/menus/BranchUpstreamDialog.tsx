// Choosing the remote branch a local branch tracks. Without remote branches it offers to fetch
// them, or, without remotes, to add one. Whether a saved account serves the chosen remote is shown
// for information only: setting an upstream needs no login.
import { useEffect, useMemo, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { isBridgeAvailable } from '../../bridge/bridge';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, DetailRows, ErrorBox, InfoBoxes, RiskLevelRow } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { findRemoteBinding, remoteBindingLabel, useRemoteAccounts } from '../../security';
import { bindingState } from '../../remote';
import { describeRemoteAccountReadiness, describeVaultReadiness } from '../../security';
import { useVaultReadiness } from '../../security';
import { useRepo } from '../../session/pageSession';
import { isRemoteHead, SCOPE_REMOTE } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { LtrData } from '../../shared/DataText';
import { remoteOfBranchRef, shownRef } from './refOperations';

const M = {
  title: { id: 'branchUpstream.title', defaultMessage: 'Set branch upstream' },
  badge: { id: 'branchUpstream.badge', defaultMessage: 'Tracking' },
  description: { id: 'branchUpstream.description', defaultMessage: 'Choose which remote branch "{branch}" should track.' },
  descriptionGeneric: { id: 'branchUpstream.descriptionGeneric', defaultMessage: 'Choose which remote branch this local branch should track.' },
  branch: { id: 'branchUpstream.branch', defaultMessage: 'Branch' },
  currentBranch: { id: 'branchUpstream.currentBranch', defaultMessage: 'Current branch' },
  current: { id: 'branchUpstream.currentUpstream', defaultMessage: 'Current upstream' },
  selected: { id: 'branchUpstream.selectedUpstream', defaultMessage: 'Selected upstream' },
  none: { id: 'branchUpstream.none', defaultMessage: 'None' },
  risk: { id: 'branchUpstream.risk', defaultMessage: 'Risk level' },
  remoteBranch: { id: 'branchUpstream.remoteBranch', defaultMessage: 'Remote branch' },
  noBranches: { id: 'branchUpstream.noBranches', defaultMessage: 'No remote branches are available yet.' },
  fetchFirst: { id: 'branchUpstream.fetchFirst', defaultMessage: 'Fetch remotes first so Ostrel can discover tracking targets for this branch.' },
  fetch: { id: 'branchUpstream.fetch', defaultMessage: 'Fetch remotes' },
  fetching: { id: 'branchUpstream.fetching', defaultMessage: 'Fetching...' },
  noRemotes: { id: 'branchUpstream.noRemotes', defaultMessage: 'No remotes are configured for this repository yet.' },
  addRemoteFirst: { id: 'branchUpstream.addRemoteFirst', defaultMessage: 'Add a remote first, then fetch its branches before choosing an upstream.' },
  openRemotes: { id: 'branchUpstream.openRemotes', defaultMessage: 'Open Remotes & Accounts' },
  after: { id: 'branchUpstream.after', defaultMessage: 'After this action' },
  after1: { id: 'branchUpstream.after1', defaultMessage: 'The local branch keeps all its commits and checkout state.' },
  after2: { id: 'branchUpstream.after2', defaultMessage: 'Future pull and push defaults use the selected remote branch as tracking target.' },
  after3: { id: 'branchUpstream.after3', defaultMessage: 'Changing upstream does not rewrite history; it only updates branch metadata.' },
  submit: { id: 'branchUpstream.submit', defaultMessage: 'Set upstream' },
  submitting: { id: 'branchUpstream.submitting', defaultMessage: 'Setting upstream...' },
  cancel: { id: 'branchUpstream.cancel', defaultMessage: 'Cancel' },
  selectRequired: { id: 'branchUpstream.selectRequired', defaultMessage: 'Select a remote branch to track.' },
  accountTitle: { id: 'branchUpstream.account.title', defaultMessage: 'Saved account readiness' },
  accountRemote: { id: 'branchUpstream.account.selectedRemote', defaultMessage: 'Selected remote: {remote}' },
  accountExplain: {
    id: 'branchUpstream.account.explanation',
    defaultMessage:
      'This only checks whether Ostrel can reuse a saved account for the selected remote. Changing upstream itself does not require authentication.',
  },
  recheckVault: { id: 'settings.integrations.recheckVault', defaultMessage: 'Re-check vault' },
  trackingTarget: { id: 'branchUpstream.account.trackingTarget', defaultMessage: 'Selected tracking target' },
  savedAccount: { id: 'pushDialog.tile.account.title', defaultMessage: 'Saved account' },
  noAccount: { id: 'pushDialog.binding.none', defaultMessage: 'No saved Ostrel account linked' },
} satisfies Record<string, MessageDescriptor>;
const FILTER: MessageDescriptor = { id: 'repoToolbar.branchDropdown.filterPlaceholder', defaultMessage: 'Filter branches...' };

export interface BranchUpstreamDialogProps {
  isOpen: boolean;
  branchName: string;
  /** Remote branches offered before any page is read (the proposed and current upstreams). */
  remoteBranches: string[];
  initialUpstream?: string;
  currentUpstream?: string;
  hasRemotes: boolean;
  onClose(): void;
  onConfirm(ref: string): Promise<void>;
  onOpenRemoteManager(): void;
  onFetchRemotes(): Promise<void>;
}

// The choices the select draws at most: a repository can hold tens of thousands of remote
// branches, so the list holds the matches of the filter text, a page at a time.
const CHOICES_PAGE = 200;
const keepRemote = (detail: BranchDetail) => !isRemoteHead(detail);

export function BranchUpstreamDialog(props: BranchUpstreamDialogProps) {
  const { isOpen, branchName, initialUpstream, currentUpstream, hasRemotes, onClose, onConfirm } = props;
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const [search, setSearch] = useState('');
  const listing = useBranchListing(repoId, { scope: SCOPE_REMOTE, query: search, keep: keepRemote, enabled: isOpen, pageSize: CHOICES_PAGE });
  const remoteBranches = useMemo(() => {
    const known = listing.query ? [] : props.remoteBranches;
    return [...new Set([...known, ...listing.items.map((detail) => detail.fullRef)])];
  }, [props.remoteBranches, listing.items, listing.query]);
  const anyRemoteBranch = remoteBranches.length > 0 || !!listing.query;
  const [selected, setSelected] = useState<string>('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [fetching, setFetching] = useState(false);
  const bridge = isBridgeAvailable();
  const { readiness: vault, refresh: recheckVault } = useVaultReadiness(isOpen && bridge);
  const accounts = useRemoteAccounts();

  useEffect(() => {
    if (!isOpen) return;
    setSelected(initialUpstream && remoteBranches.includes(initialUpstream) ? initialUpstream : (remoteBranches[0] ?? ''));
    setSearch('');
    setError(null);
    setSubmitting(false);
    setFetching(false);
    // The accounts of the selected remote; only read, nothing depends on them to set the upstream.
    if (repoId)
      useRemoteAccounts
        .getState()
        .load(repoId)
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
  }, [isOpen]); // eslint-disable-line react-hooks/exhaustive-deps
  // Nothing chosen yet (no branch was known when the dialog opened): the first one listed.
  useEffect(() => {
    if (isOpen && !selected && remoteBranches.length)
      setSelected(initialUpstream && remoteBranches.includes(initialUpstream) ? initialUpstream : remoteBranches[0]);
  }, [isOpen, selected, remoteBranches, initialUpstream]);

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (submitting) return;
    if (!selected) {
      setError(f(M.selectRequired));
      return;
    }
    setSubmitting(true);
    setError(null);
    try {
      await onConfirm(selected);
      onClose();
    } catch (failure) {
      if (!isActionHandled(failure)) setError(errorText(failure));
    } finally {
      setSubmitting(false);
    }
  }

  const selectedRemote = selected ? remoteOfBranchRef(selected) : undefined;
  const accountsState = bindingState(repoId ?? null, accounts);
  const binding = accountsState === 'ready' && selectedRemote ? findRemoteBinding(accounts.bindings, selectedRemote) : undefined;
  const vaultSummary = describeVaultReadiness(bridge, vault);
  const account = describeRemoteAccountReadiness({ bridge, vault, repoId, remoteName: selectedRemote, bindingStatus: accountsState, hasBinding: !!binding });

  return (
    <ModalShell
      isOpen={isOpen}
      onClose={() => !submitting && onClose()}
      title={f(M.title)}
      description={branchName ? f(M.description, { branch: branchName }) : f(M.descriptionGeneric)}
      badge={f(M.badge)}
      size="xl"
      closeDisabled={submitting}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} disabled={submitting} onClick={onClose}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="branch-upstream-form" className={BUTTON_ACCENT} disabled={submitting || !selected}>
            {submitting ? f(M.submitting) : f(M.submit)}
          </button>
        </>
      }
    >
      <form id="branch-upstream-form" onSubmit={submit} noValidate className="flex flex-col gap-3 text-sm">
        <RiskLevelRow caption={f(M.risk)} level="low" />
        <DetailRows
          details={[
            { label: f(branchName ? M.branch : M.currentBranch), value: branchName || f(M.none) },
            { label: f(M.current), value: shownRef(currentUpstream, f(M.none)) },
            { label: f(M.selected), value: shownRef(selected, f(M.none)) },
          ]}
        />
        {anyRemoteBranch ? (
          <section
            data-testid="upstream-account"
            data-ready={account.ready ? 'true' : 'false'}
            className="flex flex-col gap-2 rounded-lg border border-border p-3"
          >
            <div className="flex flex-wrap items-center gap-2">
              <p className="grow font-medium">{f(M.accountTitle)}</p>
              <button type="button" className={BUTTON_NEUTRAL} onClick={props.onOpenRemoteManager}>
                {f(M.openRemotes)}
              </button>
              <button type="button" className={BUTTON_NEUTRAL} onClick={() => void recheckVault()}>
                {f(M.recheckVault)}
              </button>
            </div>
            <p>
              <LtrData>{f(M.accountRemote, { remote: selectedRemote ?? f(M.none) })}</LtrData>
            </p>
            <p className="text-text-muted">{f(M.accountExplain)}</p>
            <div className="flex flex-wrap gap-2 text-xs">
              <span className="rounded-full border border-border px-2 py-0.5">{vaultSummary.label}</span>
              <span data-testid="upstream-account-status" className="rounded-full border border-border px-2 py-0.5">
                {account.statusLabel}
              </span>
            </div>
            <p className="text-xs [overflow-wrap:anywhere]">{vaultSummary.message}</p>
            <p className="text-xs [overflow-wrap:anywhere]">{account.reason}</p>
            <DetailRows
              details={[
                { label: f(M.trackingTarget), value: shownRef(selected, f(M.none)) },
                { label: f(M.savedAccount), value: binding ? remoteBindingLabel(binding) : f(M.noAccount) },
              ]}
            />
          </section>
        ) : null}
        {anyRemoteBranch ? (
          <label className="flex flex-col gap-1">
            <span className="font-medium">{f(M.remoteBranch)}</span>
            <input
              type="search"
              dir="ltr"
              data-testid="upstream-filter"
              className="rounded border border-border bg-surface px-2 py-1 text-sm"
              placeholder={f(FILTER)}
              aria-label={f(FILTER)}
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
            <select dir="ltr" value={selected} onChange={(event) => setSelected(event.target.value)} className="px-2 py-1.5">
              {selected && !remoteBranches.includes(selected) ? <option value={selected}>{shownRef(selected)}</option> : null}
              {remoteBranches.map((ref) => (
                <option key={ref} value={ref}>
                  {shownRef(ref)}
                </option>
              ))}
            </select>
          </label>
        ) : hasRemotes ? (
          <div className="flex flex-col gap-1 rounded-lg border border-border p-3">
            <p className="font-medium">{f(M.noBranches)}</p>
            <p className="text-text-muted">{f(M.fetchFirst)}</p>
            <button
              type="button"
              className={`${BUTTON_NEUTRAL} w-fit`}
              disabled={fetching}
              onClick={() => {
                setFetching(true);
                props
                  .onFetchRemotes()
                  .catch((failure) => setError(errorText(failure)))
                  .finally(() => setFetching(false));
              }}
            >
              {fetching ? f(M.fetching) : f(M.fetch)}
            </button>
          </div>
        ) : (
          <div className="flex flex-col gap-1 rounded-lg border border-border p-3">
            <p className="font-medium">{f(M.noRemotes)}</p>
            <p className="text-text-muted">{f(M.addRemoteFirst)}</p>
            <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} onClick={props.onOpenRemoteManager}>
              {f(M.openRemotes)}
            </button>
          </div>
        )}
        <InfoBoxes boxes={[{ title: f(M.after), tone: 'info', items: [f(M.after1), f(M.after2), f(M.after3)] }]} />
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}
