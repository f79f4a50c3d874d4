// The clone form's wiring: its fields and the folder name that follows the URL, the accounts and
// readiness for the remote's host, the size check, the folder picker and the clone itself.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { CommandError, isBridgeUnavailableError } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { credentialToForgeAccount } from '../../session/credentials/forgeAccounts';
import { bridgeRequiredMessage, guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useBridgeAvailable } from '../../shared/contexts';
import { describeVaultReadiness, normalizeTrust, useVaultReadiness } from '../../security';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import {
  applyPreset,
  CLONE_DEFAULTS,
  cloneReadiness,
  cloneSource,
  matchingAccounts,
  planClone,
  preflightAvailability,
  suggestFolderName,
  type CloneFields,
  type ClonePreset,
  type CloneSource,
} from './cloneModel';
import { runSizePreflight, type PreflightState } from './sizePreflightRun';

/** The folder the shell's dialog chose: a path, the first of a list, or none. */
export function chosenFolder(reply: unknown): string | undefined {
  const value = Array.isArray(reply) ? reply[0] : reply;
  return typeof value === 'string' && value.length > 0 ? value : undefined;
}

/** The saved accounts for the remote's host and whether the clone can use them; loads the accounts. */
function useCloneAccess(url: string, source: CloneSource, bridge: boolean) {
  const credentialItems = useCredentials((state) => state.items);
  const credentialsLoading = useCredentials((state) => state.loading);
  const { readiness: vault, refresh: recheckVault } = useVaultReadiness(bridge);
  useEffect(() => {
    if (bridge)
      useCredentials
        .getState()
        .load()
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => undefined);
  }, [bridge]);
  const accounts = useMemo(
    () =>
      matchingAccounts(
        credentialItems.map((item) => credentialToForgeAccount(item)).filter((account) => account !== undefined),
        source.normalizedHost,
      ),
    [credentialItems, source.normalizedHost],
  );
  const readiness = cloneReadiness({ url, source, bridge, vault, vaultSummary: describeVaultReadiness(bridge, vault), credentialsLoading, accounts });
  return { accounts, readiness, recheckVault };
}

export function useCloneForm(onCloned: (path: string) => unknown, onBusyChange: ((busy: boolean) => void) | undefined) {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  const [fields, setFields] = useState<CloneFields>(CLONE_DEFAULTS);
  const [folderEdited, setFolderEdited] = useState(false);
  const [showAdvanced, setShowAdvanced] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [preflight, setPreflight] = useState<PreflightState>({ status: 'idle' });
  const busyReport = useRef(onBusyChange);
  busyReport.current = onBusyChange;

  useEffect(() => {
    busyReport.current?.(busy);
  }, [busy]);

  const source = useMemo(() => cloneSource(fields.url), [fields.url]);
  const { accounts, readiness, recheckVault } = useCloneAccess(fields.url, source, bridge);
  const firstAccount = accounts[0];
  const availability = preflightAvailability(fields.url, source, firstAccount);

  // A new URL or another account makes an earlier estimate meaningless.
  const trimmedUrl = fields.url.trim();
  const accountId = firstAccount?.credential.id;
  const preflightRun = useRef(0);
  useEffect(() => {
    preflightRun.current += 1;
    setPreflight({ status: 'idle' });
  }, [trimmedUrl, accountId]);

  const edit = (patch: Partial<CloneFields>) => {
    setError(null);
    setFields((old) => {
      const next = { ...old, ...patch };
      if (patch.url !== undefined && (!folderEdited || !old.folderName)) next.folderName = suggestFolderName(patch.url);
      return next;
    });
  };
  const editFolderName = (value: string) => {
    setError(null);
    setFolderEdited(true);
    setFields((old) => ({ ...old, folderName: value }));
  };
  // With the folder field cleared, the name follows the URL again.
  useEffect(() => {
    if (folderEdited && !fields.folderName) setFolderEdited(false);
  }, [folderEdited, fields.folderName]);

  /** A checkbox's change: clears the error, then sets that one field. */
  const setFlag = (patch: Partial<CloneFields>) => {
    setError(null);
    setFields((old) => ({ ...old, ...patch }));
  };

  const choosePreset = (preset: ClonePreset) => {
    setError(null);
    if (preset !== 'full') setShowAdvanced(true);
    setFields((old) => applyPreset(old, preset));
  };

  async function browse() {
    try {
      const chosen = chosenFolder(
        await sendCommand('shell:pick_folder', {
          title: intl.formatMessage({ id: 'cloneForm.dialog.selectDestination', defaultMessage: 'Select Destination Folder' }),
        }),
      );
      if (chosen) edit({ parentFolder: chosen });
    } catch (failure) {
      if (isBridgeUnavailableError(failure)) {
        guardBridgeFailure(failure, 'Open folder picker');
        setError(bridgeRequiredMessage('Open folder picker'));
      } else {
        setError(failure instanceof CommandError ? failure.message : 'Failed to open destination folder picker.');
      }
    }
  }

  async function analyze() {
    if (!availability.canAnalyze || !availability.target || !firstAccount || preflight.status === 'loading') return;
    const mine = ++preflightRun.current;
    setPreflight({ status: 'loading' });
    const credentials = useCredentials.getState();
    const state = await runSizePreflight({
      account: firstAccount,
      target: availability.target,
      readTrust: async () => normalizeTrust(await sendCommand('rpc_security_get_trust')),
      reveal: (id) => credentials.reveal(id),
      clearSecret: () => useCredentials.getState().clearSecret(),
      fetcher: (input, init) => window.fetch(input, init),
    });
    if (mine === preflightRun.current) setPreflight(state);
  }

  async function submit() {
    if (busy) return;
    const plan = planClone(fields);
    if ('error' in plan) {
      setError(plan.error);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await sendCommand('rpc_clone_repo', { ...plan.request });
      await onCloned(plan.request.path);
    } catch (failure) {
      if (isBridgeUnavailableError(failure)) {
        guardBridgeFailure(failure, 'Clone repository');
        setError(bridgeRequiredMessage('Clone repository'));
      } else {
        useRecoveryDialog
          .getState()
          .openFromFailure({ action: 'repo-clone', error: failure, targetRef: plan.request.path, targetSummary: displayRemoteUrl(plan.request.url) });
      }
    } finally {
      setBusy(false);
    }
  }

  return {
    bridge,
    fields,
    busy,
    error,
    preflight,
    source,
    accounts,
    readiness,
    availability,
    recheckVault,
    showAdvanced,
    toggleAdvanced: () => setShowAdvanced((open) => !open),
    edit,
    editFolderName,
    setFlag,
    choosePreset,
    browse,
    analyze,
    submit,
  };
}

export type CloneFormState = ReturnType<typeof useCloneForm>;
