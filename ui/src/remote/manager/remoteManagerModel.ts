// The remote manager's decisions: the binding status the readiness rules read, what a remote's
// row shows, and what an edited push URL asks Git to do.
import { normalizeForgeHost } from '../../session/credentials/forgeAccounts';
import type { Remote } from '../../session/sessionTypes';
import type { LoadStatus } from '../../security';
import { displayRemoteUrl } from '../../shared/remoteUrl';

export type PendingKind = 'rename' | 'fetchUrl' | 'pushUrl' | 'prune' | 'remove';
export type Pending = { kind: PendingKind; remote: Remote } | null;

/** The binding status of the open repository as the readiness rules read it. */
export function bindingStatusFor(repoId: string | null, storeRepoId: string | null, loading: boolean, error: string | null): LoadStatus {
  if (!repoId) return 'idle';
  if (loading || storeRepoId !== repoId) return 'loading';
  if (error) return 'error';
  return 'ready';
}

// Recoveries name a remote by its address without any user name or password in it.
export const shownUrl = (remote: Remote) => (remote.urls[0] ? displayRemoteUrl(remote.urls[0]) : undefined);

/** A remote's fetch and push addresses, and the forge host its push goes to; '' is a custom host. */
export function remoteAddresses(remote: Remote): { fetchUrl?: string; pushUrl?: string; host: string } {
  const fetchUrl = remote.urls[0];
  const pushUrl = remote.urls[1];
  return { fetchUrl, pushUrl, host: normalizeForgeHost(pushUrl ?? fetchUrl ?? '') };
}

/** An emptied push URL drops the dedicated one so Git falls back to the fetch URL. */
export const pushUrlChange = (value: string | undefined): { clear: true } | { clear: false; url: string } => {
  const next = (value ?? '').trim();
  return next ? { clear: false, url: next } : { clear: true };
};
