// What the vault shows for each stored credential: the forge account it stands for, whether it is
// that host's default, and which remotes of the open repository use it.
import type { MessageDescriptor } from '../../shared/messages';
import {
  credentialToForgeAccount,
  isBoundAccount,
  normalizeHostAndPort,
  type AccountPreference,
  type CredentialEntry,
  type ForgeAccount,
} from '../../session/credentials/forgeAccounts';
import type { RemoteBinding } from '../credentials/remoteAccountsStore';

export const CREDENTIAL_KINDS: Array<[number, MessageDescriptor]> = [
  [1, { id: 'vault.kind.token', defaultMessage: 'Token' }],
  [2, { id: 'vault.kind.sshPassphrase', defaultMessage: 'SSH Passphrase' }],
  [3, { id: 'vault.kind.proxy', defaultMessage: 'Proxy' }],
  [4, { id: 'vault.kind.other', defaultMessage: 'Other' }],
];

const UNKNOWN_KIND: MessageDescriptor = { id: 'vault.kind.unknown', defaultMessage: 'Unknown' };

export function kindText(kind: number): MessageDescriptor {
  return CREDENTIAL_KINDS.find(([value]) => value === kind)?.[1] ?? UNKNOWN_KIND;
}

export function preferencesFromReply(reply: unknown): AccountPreference[] {
  if (!Array.isArray(reply)) return [];
  return reply
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null)
    .map((entry) => ({ providerId: String(entry.provider_id ?? ''), host: String(entry.host ?? ''), credentialId: String(entry.credential_id ?? '') }));
}

export interface CredentialView {
  account: ForgeAccount | undefined;
  isDefault: boolean;
  linkedRemotes: string[];
}

export function describeCredential(credential: CredentialEntry, preferences: AccountPreference[], bindings: RemoteBinding[]): CredentialView {
  const account = credentialToForgeAccount(credential);
  const linkedRemotes = bindings
    .filter((binding) => binding.credentialId === credential.id)
    .map((binding) => binding.remoteName)
    .sort((a, b) => a.localeCompare(b));
  return { account, isDefault: account ? isBoundAccount(preferences, account.providerId, account.host, credential.id) : false, linkedRemotes };
}

/** How many remotes of the open repository point (by their fetch URL) at the account's host. */
export function remotesMatchingHost(remotes: Array<{ urls: string[] }>, host: string): number {
  const wanted = normalizeHostAndPort(host);
  return remotes.filter((remote) => remote.urls[0] && normalizeHostAndPort(remote.urls[0]) === wanted).length;
}
