// The vault view's decisions: which readiness chip and relationship line each state shows, and
// how a stored time is read.
import type { MessageDescriptor } from 'react-intl';
import { VAULT_TEXT as M } from './vaultText';

export type Status = 'idle' | 'loading' | 'ready' | 'error';

type Shown = { text: MessageDescriptor; count?: number };

export function remoteChip(repoOpen: boolean, remoteCount: number): Shown {
  if (!repoOpen) return { text: M.remotesPending };
  if (remoteCount === 0) return { text: M.remotesNeeded };
  return remoteCount === 1 ? { text: M.remoteOne } : { text: M.remoteMany, count: remoteCount };
}

export function bindingChip(repoOpen: boolean, status: Status, bindingCount: number): Shown {
  if (!repoOpen) return { text: M.bindingsPending };
  if (status === 'loading') return { text: M.bindingsChecking };
  if (bindingCount === 0) return { text: M.bindingsNeeded };
  return bindingCount === 1 ? { text: M.bindingOne } : { text: M.bindingMany, count: bindingCount };
}

/** Whether the credential is its host's default, once the defaults are read. */
export function defaultLine(status: Status, isDefault: boolean): MessageDescriptor {
  if (status === 'loading' || status === 'idle') return M.checkingDefault;
  if (status === 'error') return M.defaultUnavailable;
  return isDefault ? M.defaultFor : M.notDefaultFor;
}

/** How many of the open repository's remotes could use an unlinked credential's host. */
export function matchingLine(count: number): Shown {
  if (count === 0) return { text: M.matchingNone };
  return count === 1 ? { text: M.matchingOne } : { text: M.matchingMany, count };
}

/** Stored times come in seconds or milliseconds; anything past 1e12 is already milliseconds. */
export const storedTime = (value: number) => new Date(value > 1e12 ? value : value * 1000);
