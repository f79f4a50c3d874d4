// Which stored forge account each remote of the shown repository uses.
import { create } from 'zustand';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { errorText } from '../../shared/recovery/handled';
import {
  FORGE_PROVIDERS,
  forgeAccountsForHost,
  normalizeHostAndPort,
  type CredentialEntry,
  type ForgeAccount,
  type ForgeProvider,
} from '../../session/credentials/forgeAccounts';

export interface RemoteBinding {
  remoteName: string;
  providerId: string;
  host: string;
  credentialId: string;
  credentialLabel?: string;
}

export interface RemoteAccountsState {
  repoId: string | null;
  bindings: RemoteBinding[];
  loading: boolean;
  savingRemoteName: string | null;
  error: string | null;
  load(repoId: string | null | undefined): Promise<void>;
  setBinding(repoId: string, remoteName: string, providerId: string, host: string, credentialId?: string): Promise<RemoteBinding[]>;
  clearBinding(repoId: string, remoteName: string): Promise<RemoteBinding[]>;
  clear(): void;
}

export function readBindings(reply: unknown): RemoteBinding[] {
  if (!Array.isArray(reply)) return [];
  return reply
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null && typeof entry.remote_name === 'string')
    .map((entry) => ({
      remoteName: entry.remote_name as string,
      providerId: String(entry.provider_id ?? '').toLowerCase(),
      host: normalizeHostAndPort(String(entry.host ?? '')),
      credentialId: String(entry.credential_id ?? ''),
      ...(typeof entry.credential_label === 'string' && entry.credential_label ? { credentialLabel: entry.credential_label } : {}),
    }));
}

export const findRemoteBinding = (bindings: RemoteBinding[], remoteName: string) => bindings.find((binding) => binding.remoteName === remoteName);

export function remoteBindingLabel(binding: RemoteBinding): string {
  const provider = FORGE_PROVIDERS.find((entry) => entry.id === binding.providerId);
  return `${provider?.name ?? binding.providerId} / ${binding.credentialLabel ?? binding.credentialId}`;
}

export function forgeAccountsForRemoteHost(credentials: CredentialEntry[], host: string, providers: ForgeProvider[] = FORGE_PROVIDERS): ForgeAccount[] {
  const name = (account: ForgeAccount) => account.accountLabel || account.username || account.credential.id;
  return forgeAccountsForHost(credentials, host, providers).sort((a, b) => name(a).localeCompare(name(b)));
}

export const useRemoteAccounts = create<RemoteAccountsState>()((set, get) => ({
  repoId: null,
  bindings: [],
  loading: false,
  savingRemoteName: null,
  error: null,

  load: (repoId): Promise<void> => loadBindings(repoId),

  async setBinding(repoId, remoteName, providerId, host, credentialId) {
    set({ savingRemoteName: remoteName });
    try {
      const reply = await sendCommand('rpc_repo_remote_account_binding_set', {
        repoId,
        remoteName,
        providerId,
        host,
        ...(credentialId ? { credentialId } : {}),
      });
      const bindings = readBindings(reply);
      if (get().repoId === repoId) set({ bindings, savingRemoteName: null, error: null });
      return bindings;
    } catch (error) {
      set({ savingRemoteName: null, error: errorText(error) });
      throw error;
    }
  },

  async clearBinding(repoId, remoteName) {
    const binding = findRemoteBinding(get().repoId === repoId ? get().bindings : [], remoteName);
    if (!binding) throw new Error(`No binding found for remote ${remoteName}.`);
    return get().setBinding(repoId, remoteName, binding.providerId, binding.host);
  },

  clear() {
    set({ repoId: null, bindings: [], loading: false, savingRemoteName: null, error: null });
  },
}));

const loadBindings: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
  store: useRemoteAccounts as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ bindings: [] as RemoteBinding[] }),
  keyOf: (repoId: string) => repoId,
  request: (repoId: string) => sendCommand('rpc_repo_remote_account_bindings_list', { repoId }),
  map: (reply) => ({ bindings: readBindings(reply) }),
  keepReplies: true,
});
