// The credential vault's readiness as the credential service reports it, read while a view wants
// it. A reply that arrives after the view stopped wanting it (or after a newer check) is dropped.
import { useCallback, useEffect, useRef, useState } from 'react';
import { sendCommand } from '../../bridge/commands';
import { errorText } from '../../shared/recovery/handled';
import { formatMessage } from '../../shared/messages';
import { IDLE_VAULT, type VaultReadiness } from './readiness';

interface StorageStatusReply {
  available?: unknown;
  message?: unknown;
  detail?: unknown;
}

export function readinessFromReply(reply: StorageStatusReply | null | undefined): VaultReadiness {
  const text = (value: unknown) => (typeof value === 'string' && value.trim() ? value : undefined);
  const message = text(reply?.message);
  const detail = text(reply?.detail);
  return { status: 'ready', available: reply?.available === true, ...(message ? { message } : {}), ...(detail ? { detail } : {}) };
}

export function useVaultReadiness(enabled: boolean): { readiness: VaultReadiness; refresh(): Promise<void> } {
  const [readiness, setReadiness] = useState<VaultReadiness>(IDLE_VAULT);
  const generation = useRef(0);
  const enabledRef = useRef(enabled);
  enabledRef.current = enabled;

  const check = useCallback(async (keepOld: boolean) => {
    generation.current += 1;
    const mine = generation.current;
    if (!enabledRef.current) {
      setReadiness(IDLE_VAULT);
      return;
    }
    setReadiness((old) => (keepOld ? { ...old, status: 'loading' } : { status: 'loading', available: false }));
    let next: VaultReadiness;
    try {
      next = readinessFromReply(await (sendCommand('rpc_credentials_storage_status') as Promise<StorageStatusReply>));
    } catch (error) {
      next = { status: 'error', available: false, message: `Vault readiness check failed: ${errorText(error)}` };
    }
    if (mine === generation.current && enabledRef.current) setReadiness(next);
  }, []);

  useEffect(() => {
    if (enabled) void check(false);
    else {
      generation.current += 1;
      setReadiness(IDLE_VAULT);
    }
    return () => {
      generation.current += 1;
    };
  }, [enabled, check]);

  const refresh = useCallback(() => check(true), [check]);
  return { readiness, refresh };
}

/** Whether vault-backed actions may run, and why not when they may not. */
export function vaultActionsBlockedReason(bridge: boolean, readiness: VaultReadiness, summaryMessage: string): string | undefined {
  if (!bridge)
    return formatMessage({ id: 'settings.integrations.vault.actionsDesktop', defaultMessage: 'Launch the desktop app to use vault-backed account actions.' });
  if (readiness.status === 'loading' || readiness.status === 'idle') {
    return formatMessage({ id: 'settings.integrations.vault.actionsChecking', defaultMessage: 'Checking native secure storage for this desktop session.' });
  }
  if (readiness.status === 'ready' && readiness.available) return undefined;
  return summaryMessage;
}
