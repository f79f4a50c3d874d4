// Stand-in for the vault readiness check of the remote manager, with the same interface, until that
// module lands; the clone form imports it from here only.
import { useCallback, useEffect, useRef, useState } from 'react';
import { callCommand } from '../bridge/bridge';
import { cleanErrorMessage } from '../recovery/handled';

export interface VaultReadiness {
  status: 'idle' | 'loading' | 'ready' | 'error';
  available: boolean;
  message?: string;
  detail?: string;
}

export interface VaultSummary {
  label: string;
  tone: 'info' | 'success' | 'warning';
  message: string;
}

export function describeVaultReadiness(bridge: boolean, readiness: VaultReadiness): VaultSummary {
  if (!bridge) {
    return {
      label: 'Desktop bridge required',
      tone: 'warning',
      message: 'Credential actions require the desktop bridge. Launch the desktop application to save, reveal or remove secrets.',
    };
  }
  if (readiness.status === 'loading') return { label: 'Checking vault', tone: 'info', message: readiness.message || 'Checking native secure storage for this desktop session.' };
  if (readiness.available) {
    return {
      label: 'Vault ready',
      tone: 'success',
      message: readiness.message || 'Native secure credential storage is available. Secrets will persist in the OS credential vault for this machine.',
    };
  }
  return {
    label: 'Vault unavailable',
    tone: 'warning',
    message: readiness.message || 'Native secure credential storage is unavailable. Restore the OS keyring backend, then click Re-check vault.',
  };
}

const IDLE: VaultReadiness = { status: 'idle', available: false };

export function useVaultReadiness(enabled: boolean): { readiness: VaultReadiness; refresh(): void } {
  const [readiness, setReadiness] = useState<VaultReadiness>(IDLE);
  const run = useRef(0);
  const check = useCallback(
    (keep: boolean) => {
      const mine = ++run.current;
      if (!enabled) {
        setReadiness(IDLE);
        return;
      }
      setReadiness((old) => (keep ? { ...old, status: 'loading' } : { status: 'loading', available: false }));
      callCommand<{ available?: unknown; message?: unknown; detail?: unknown } | null>('rpc_credentials_storage_status').then(
        (reply) => {
          if (mine !== run.current) return;
          setReadiness({
            status: 'ready',
            available: reply?.available === true,
            ...(typeof reply?.message === 'string' ? { message: reply.message } : {}),
            ...(typeof reply?.detail === 'string' ? { detail: reply.detail } : {}),
          });
        },
        (error) => {
          if (mine !== run.current) return;
          setReadiness({ status: 'error', available: false, message: `Vault readiness check failed: ${cleanErrorMessage(error)}` });
        },
      );
    },
    [enabled],
  );
  useEffect(() => {
    check(false);
    return () => {
      run.current += 1;
    };
  }, [check]);
  return { readiness, refresh: useCallback(() => check(true), [check]) };
}
