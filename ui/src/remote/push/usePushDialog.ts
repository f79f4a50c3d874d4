// The push dialog's wiring: the choices it holds, the saved account it looks up, the watchdog
// that lets a slow push be left running, and the transport test.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useIntl } from 'react-intl';
import { isBridgeAvailable } from '../../bridge/bridge';
import { testRemoteTransport } from '../menus/remoteFlows';
import { findRemoteBinding, TRANSPORT_TEST_SESSION_REQUIRED, useRemoteAccounts } from '../../security';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useRepo } from '../../session/pageSession';
import { bindingState, pushRequest, pushRisk, type PushRequest, type TransportTone } from './pushModel';

const WATCHDOG_MS = 8000;

export interface PushDialogSetup {
  remotes: string[];
  branchName?: string | null;
  initialRemote?: string | null;
  initialBranch?: string | null;
  initialSetUpstream?: boolean;
  onClose(): void;
  onConfirm(request: PushRequest): Promise<unknown>;
}

export function usePushDialog({ remotes, branchName, initialRemote, initialBranch, initialSetUpstream = false, onClose, onConfirm }: PushDialogSetup) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const repoRemotes = useRepo((state) => state.remotes);
  const accounts = useRemoteAccounts();
  const [remote, setRemote] = useState(initialRemote || remotes[0] || '');
  const [branch, setBranch] = useState(initialBranch || branchName || '');
  const [setUpstream, setSetUpstream] = useState(initialSetUpstream);
  const [pushTags, setPushTags] = useState(false);
  const [force, setForce] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [transport, setTransport] = useState<{ tone: TransportTone; message: string } | null>(null);
  const [pending, setPending] = useState(false);
  const [watchdog, setWatchdog] = useState(false);
  const remoteSelect = useRef<HTMLSelectElement>(null);

  useEffect(() => {
    if (isBridgeAvailable() && repoId)
      void useRemoteAccounts
        .getState()
        .load(repoId)
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
    requestAnimationFrame(() => remoteSelect.current?.focus());
  }, [repoId]);

  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setWatchdog(true), WATCHDOG_MS);
    return () => clearTimeout(timer);
  }, [pending]);

  const choice = { remote, branch, setUpstream, pushTags, force };
  const accountState = bindingState(repoId, accounts);
  const binding = accountState === 'ready' ? findRemoteBinding(accounts.bindings, remote.trim()) : undefined;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const outcome = pushRequest(choice);
    if ('error' in outcome) {
      setError(intl.formatMessage({ id: 'pushDialog.error.selectRemote', defaultMessage: 'Select a remote to push to.' }));
      return;
    }
    setError(null);
    setPending(true);
    try {
      await onConfirm(outcome.request);
      onClose();
    } catch (failure) {
      if (!isActionHandled(failure)) setError(errorText(failure));
    } finally {
      setPending(false);
    }
  };

  const runTransportTest = async () => {
    if (!repoId || !repoPath || !remote.trim()) {
      setTransport({ tone: 'error', message: TRANSPORT_TEST_SESSION_REQUIRED });
      return;
    }
    setTransport({
      tone: 'loading',
      message: intl.formatMessage(
        { id: 'pushDialog.transport.testingRemote', defaultMessage: 'Testing Git transport for {remote}...' },
        { remote: remote.trim() },
      ),
    });
    try {
      const reply = await testRemoteTransport(repoId, repoPath, remote.trim());
      setTransport({ tone: 'success', message: reply?.message ?? '' });
    } catch (failure) {
      setTransport({ tone: 'error', message: errorText(failure) });
    }
  };

  return {
    repoId,
    repoPath,
    choice,
    set: { remote: setRemote, branch: setBranch, setUpstream: setSetUpstream, pushTags: setPushTags, force: setForce },
    risk: pushRisk(choice),
    error,
    transport,
    pending,
    watchdog,
    canClose: !pending || watchdog,
    remoteSelect,
    accountState,
    binding,
    url: repoRemotes.find((entry) => entry.name === remote.trim())?.urls?.[0],
    submit,
    runTransportTest,
  };
}

export type PushDialogState = ReturnType<typeof usePushDialog>;
