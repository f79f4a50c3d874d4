// The credential service's stored credentials. A revealed secret is held only in memory, only
// until it is cleared, the store is cleared or another repository is shown; it is never put in
// storage, a notice, an error text or the command log.
import { create } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { cleanErrorMessage, markActionHandled } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { RecoverySpec } from '../../shared/recovery/types';
import type { CredentialEntry } from './forgeAccounts';

export interface CredentialInput {
  id?: string;
  label: string;
  username: string;
  kind: number;
  secret: string;
  service?: string;
  host?: string;
}

export interface CredentialsState {
  items: CredentialEntry[];
  loading: boolean;
  saving: boolean;
  error: string | null;
  removingId: string | null;
  revealingId: string | null;
  secret: { id: string; secret: string } | undefined;
  load(): Promise<void>;
  save(input: CredentialInput): Promise<CredentialEntry>;
  remove(id: string): Promise<void>;
  reveal(id: string): Promise<string>;
  clearSecret(): void;
  clear(): void;
  /** Called by the repository store with every shown repository; a change forgets the secret. */
  noteShownRepository(repoId: string | null): void;
}

export function credentialFromReply(raw: unknown): CredentialEntry | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  if (typeof record.id !== 'string') return undefined;
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  const entry: CredentialEntry = {
    id: record.id,
    label: text(record.label),
    username: text(record.username),
    kind: typeof record.kind === 'number' ? record.kind : 0,
  };
  if (typeof record.created_at_unix === 'number') entry.createdAt = record.created_at_unix;
  if (typeof record.updated_at_unix === 'number') entry.updatedAt = record.updated_at_unix;
  if (typeof record.service === 'string' && record.service) entry.service = record.service;
  if (typeof record.host === 'string' && record.host) entry.host = record.host;
  return entry;
}

const SECURE_STORE_PHRASES = [
  'keychain',
  'credential manager',
  'windows credential',
  'secure storage',
  'secret service',
  'keyring',
  'vault',
  'libsecret',
  'could not store secret',
  'could not read secret',
  'could not delete secret',
  'failed to store secret',
  'failed to read secret',
  'failed to delete secret',
  'platform secure storage',
  'os credential',
];

type CredentialAction = 'save' | 'delete' | 'reveal';

export function credentialRecovery(action: CredentialAction, error: unknown, entry: { label?: string; username?: string }): RecoverySpec {
  const message = cleanErrorMessage(error);
  const secureStore = SECURE_STORE_PHRASES.some((phrase) => message.toLowerCase().includes(phrase));
  const texts = {
    save: ['Credential could not be stored', 'Ostrel could not write this secret to the operating system credential vault.', 'save credential'],
    delete: ['Credential could not be removed', 'Ostrel could not remove this secret from the operating system credential vault.', 'delete credential'],
    reveal: ['Credential could not be revealed', 'Ostrel could not read this secret from the operating system credential vault.', 'reveal credential'],
  }[action];
  const after = {
    save: [
      'No new secret was written to the operating system vault.',
      'Existing integrations keep using the previous credential entry or remain unauthenticated.',
      'Ostrel stops here instead of falling back to plain text storage.',
    ],
    delete: [
      'The local vault entry may still be present on this machine until deletion succeeds.',
      'Integrations can continue to use the stored credential until it is actually removed.',
      'No remote account or forge token was revoked by this failed attempt.',
    ],
    reveal: [
      'The secret stays hidden because Ostrel could not read it from the secure store.',
      'No repository data or remote state was changed by this failure.',
      'You can still replace or delete the credential once the secure store is available.',
    ],
  }[action];
  const details = [{ label: 'Action', value: texts[2] }];
  if (entry.label) details.push({ label: 'Credential', value: entry.label });
  if (entry.username) details.push({ label: 'Username or host', value: entry.username });
  return {
    action: `credential-${action}` as RecoverySpec['action'],
    scenario: secureStore ? 'secure-store' : 'generic',
    title: texts[0],
    description: texts[1],
    dismissLabel: secureStore ? 'Review secure storage' : 'Review credential',
    riskLevel: action === 'delete' ? 'medium' : 'low',
    details,
    infoBoxes: [
      secureStore
        ? {
            title: 'Secure storage check',
            tone: 'warning',
            items: [
              'Check that the operating system credential vault is available and unlocked for this desktop session.',
              'If the machine uses Windows Credential Manager, Keychain, libsecret or another native store, confirm it is not blocked by policy or session state.',
              'Retry from the desktop app after the secure store is available again.',
            ],
          }
        : {
            title: 'What to verify',
            tone: 'info',
            items: [
              'Check that the desktop bridge is running and the credential entry still exists locally.',
              'Retry only after confirming the label, host and credential you are editing are the intended ones.',
              'If this repeats, inspect the security/credentials panels before pasting or deleting secrets again.',
            ],
          },
      { title: 'After this attempt', tone: action === 'delete' ? 'warning' : 'info', items: after },
    ],
    note: 'Ostrel keeps credential handling inside secure storage flows and avoids guessing, exporting or rewriting secrets after a failed attempt.',
    errorMessage: message,
  };
}

export const useCredentials = create<CredentialsState>()((set, get) => {
  let loading: Promise<void> | undefined;
  let again = false;
  let shownRepoId: string | null = null;

  const fail = (action: CredentialAction, error: unknown, entry: { label?: string; username?: string }, busy: Partial<CredentialsState>) => {
    set({ ...busy, error: null });
    useRecoveryDialog.getState().open(credentialRecovery(action, error, entry));
    return markActionHandled(error);
  };
  const known = (id: string) => get().items.find((item) => item.id === id);

  return {
    items: [],
    loading: false,
    saving: false,
    error: null,
    removingId: null,
    revealingId: null,
    secret: undefined,

    load() {
      if (loading) {
        again = true;
        return loading;
      }
      loading = (async () => {
        do {
          again = false;
          set({ loading: true });
          try {
            const reply = await sendCommand('rpc_credentials_list');
            const list = Array.isArray(reply) ? reply : ((reply as { items?: unknown } | null)?.items ?? []);
            const items = (Array.isArray(list) ? list : []).map(credentialFromReply).filter((entry): entry is CredentialEntry => !!entry);
            set({ items, loading: false, error: null });
          } catch (error) {
            set({ loading: false, error: cleanErrorMessage(error) });
          }
        } while (again);
      })().finally(() => {
        loading = undefined;
      });
      return loading;
    },

    async save(input) {
      set({ saving: true, error: null });
      try {
        const reply = await sendCommand('rpc_credentials_save', {
          input: {
            id: input.id ?? '',
            label: input.label,
            username: input.username,
            kind: input.kind,
            secret: input.secret,
            service: input.service ?? '',
            host: input.host ?? '',
          },
        });
        const entry = credentialFromReply(reply);
        if (!entry) throw new Error('The credential service answered without the saved entry.');
        set((state) => {
          const index = state.items.findIndex((item) => item.id === entry.id);
          const items = index >= 0 ? state.items.map((item, at) => (at === index ? entry : item)) : [entry, ...state.items];
          return { items, saving: false };
        });
        return entry;
      } catch (error) {
        throw fail('save', error, { label: input.label, username: input.username }, { saving: false });
      }
    },

    async remove(id) {
      set({ removingId: id, error: null });
      const entry = known(id);
      try {
        await sendCommand('rpc_credentials_delete', { id });
      } catch (error) {
        throw fail('delete', error, { label: entry?.label, username: entry?.username }, { removingId: null });
      }
      set((state) => ({
        items: state.items.filter((item) => item.id !== id),
        removingId: null,
        secret: state.secret?.id === id ? undefined : state.secret,
      }));
    },

    async reveal(id) {
      set({ revealingId: id, error: null });
      const entry = known(id);
      try {
        const reply = await (sendCommand('rpc_credentials_reveal', { id }) as Promise<{ entry?: unknown; secret?: unknown } | null>);
        const secret = typeof reply?.secret === 'string' ? reply.secret : '';
        const revealedId = credentialFromReply(reply?.entry)?.id ?? id;
        set({ secret: { id: revealedId, secret }, revealingId: null });
        return secret;
      } catch (error) {
        throw fail('reveal', error, { label: entry?.label, username: entry?.username }, { revealingId: null });
      }
    },

    clearSecret() {
      set({ secret: undefined });
    },

    clear() {
      set({ items: [], loading: false, saving: false, error: null, removingId: null, revealingId: null, secret: undefined });
    },

    noteShownRepository(repoId) {
      if (repoId !== shownRepoId) set({ secret: undefined });
      shownRepoId = repoId;
    },
  };
});
