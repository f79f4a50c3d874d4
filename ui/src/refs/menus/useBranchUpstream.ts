// The upstream dialog's wiring: the remote branches (a filtered page at a time), the choice, the
// saved-account readiness of the chosen remote, fetching, and setting the upstream.
import { useEffect, useMemo, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { isBridgeAvailable } from '../../bridge/bridge';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { describeRemoteAccountReadiness, describeVaultReadiness, findRemoteBinding, useRemoteAccounts, useVaultReadiness } from '../../security';
import { bindingState } from '../../remote';
import { useRepo } from '../../session/pageSession';
import { isRemoteHead, SCOPE_REMOTE } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { remoteOfBranchRef } from './refOperations';
import { startingUpstream, upstreamChoices } from './branchUpstreamModel';
import { UPSTREAM_TEXT as M } from './branchUpstreamText';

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

export type FormatText = (descriptor: MessageDescriptor, values?: Record<string, string>) => string;

/** Whether a saved account serves the chosen remote; for information only. */
function useUpstreamAccount(isOpen: boolean, repoId: string | null, selected: string) {
  const bridge = isBridgeAvailable();
  const { readiness: vault, refresh: recheckVault } = useVaultReadiness(isOpen && bridge);
  const accounts = useRemoteAccounts();
  const selectedRemote = selected ? remoteOfBranchRef(selected) : undefined;
  const accountsState = bindingState(repoId ?? null, accounts);
  const binding = accountsState === 'ready' && selectedRemote ? findRemoteBinding(accounts.bindings, selectedRemote) : undefined;
  const vaultSummary = describeVaultReadiness(bridge, vault);
  const account = describeRemoteAccountReadiness({ bridge, vault, repoId, remoteName: selectedRemote, bindingStatus: accountsState, hasBinding: !!binding });
  return { selectedRemote, binding, vaultSummary, account, recheckVault };
}

export type UpstreamAccount = ReturnType<typeof useUpstreamAccount>;

export function useBranchUpstream(props: BranchUpstreamDialogProps) {
  const { isOpen, initialUpstream, onClose, onConfirm } = props;
  const intl = useIntl();
  const f: FormatText = (descriptor, values) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const [search, setSearch] = useState('');
  const listing = useBranchListing(repoId, { scope: SCOPE_REMOTE, query: search, keep: keepRemote, enabled: isOpen, pageSize: CHOICES_PAGE });
  const remoteBranches = useMemo(
    () =>
      upstreamChoices(
        props.remoteBranches,
        listing.items.map((detail) => detail.fullRef),
        listing.query,
      ),
    [props.remoteBranches, listing.items, listing.query],
  );
  const anyRemoteBranch = remoteBranches.length > 0 || !!listing.query;
  const [selected, setSelected] = useState<string>('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [fetching, setFetching] = useState(false);
  const account = useUpstreamAccount(isOpen, repoId, selected);

  useEffect(() => {
    if (!isOpen) return;
    setSelected(startingUpstream(initialUpstream, remoteBranches));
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
    if (isOpen && !selected && remoteBranches.length) setSelected(startingUpstream(initialUpstream, remoteBranches));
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

  function fetchRemotes() {
    setFetching(true);
    props
      .onFetchRemotes()
      .catch((failure) => setError(errorText(failure)))
      .finally(() => setFetching(false));
  }

  return { f, search, setSearch, remoteBranches, anyRemoteBranch, selected, setSelected, error, submitting, fetching, account, submit, fetchRemotes };
}
