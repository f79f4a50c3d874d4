// This device's trust and proxy settings, the signing keys registered with the application, and
// whether the SSH and GPG agents run. A failed load keeps the old values and says so in `error`.
import { create } from 'zustand';
import { sendCommand } from '../bridge/commands';
import { cleanErrorMessage, markActionHandled } from '../shared/recovery/handled';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import type { RecoverySpec } from '../shared/recovery/types';
import { normalizeTrust, trustToRequest, type TrustSettings } from './trustSettings';

export type KeyKind = 'gpg' | 'ssh' | 'x509';
export const KEY_KINDS: KeyKind[] = ['gpg', 'ssh', 'x509'];

export interface SigningKey {
  id: string;
  label: string;
  path: string;
}

export type SigningKeys = Record<KeyKind, SigningKey[]>;

export interface AgentState {
  running: boolean;
  socket?: string;
  pid?: number;
  message?: string;
}

export interface SecurityState {
  loading: boolean;
  error: string | null;
  /** Whether the last load of trust and keys succeeded; saving before that would write defaults. */
  loaded: boolean;
  trust: TrustSettings;
  keys: SigningKeys;
  agents: { ssh: AgentState; gpg: AgentState };
  load(): Promise<void>;
  saveTrust(trust: TrustSettings): Promise<void>;
  addKey(kind: KeyKind, entry: SigningKey): Promise<void>;
  removeKey(kind: KeyKind, id: string): Promise<void>;
  refreshAgents(): Promise<void>;
}

export function keysFromReply(raw: unknown): SigningKeys {
  const record = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const list = (value: unknown): SigningKey[] =>
    Array.isArray(value)
      ? value
          .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null && typeof entry.id === 'string')
          .map((entry) => ({
            id: String(entry.id),
            label: typeof entry.label === 'string' ? entry.label : '',
            path: typeof entry.path === 'string' ? entry.path : '',
          }))
      : [];
  return { gpg: list(record.gpg), ssh: list(record.ssh), x509: list(record.x509) };
}

export function agentFromReply(raw: unknown): AgentState {
  if (typeof raw !== 'object' || raw === null) return { running: false };
  const record = raw as Record<string, unknown>;
  const agent: AgentState = { running: record.running === true };
  if (typeof record.socket === 'string' && record.socket) agent.socket = record.socket;
  if (typeof record.pid === 'number' && record.pid > 0) agent.pid = record.pid;
  if (typeof record.message === 'string' && record.message) agent.message = record.message;
  return agent;
}

type SecurityAction = 'trust' | 'add' | 'remove';

export function securityRecovery(
  action: SecurityAction,
  error: unknown,
  target: { trust?: TrustSettings; kind?: KeyKind; key?: Partial<SigningKey> },
): RecoverySpec {
  const trust = action === 'trust';
  const details = [{ label: 'Action', value: { trust: 'save security settings', add: 'register signing key', remove: 'remove signing key' }[action] }];
  if (trust) {
    details.push({ label: 'Setting', value: target.trust?.disableCertValidation ? 'TLS validation disabled' : 'Trust and proxy configuration' });
    details.push({ label: 'Target', value: target.trust?.caBundlePath || target.trust?.proxyUrl || 'Device trust settings' });
  } else {
    details.push({ label: 'Key type', value: (target.kind ?? '').toUpperCase() });
    details.push({ label: 'Label', value: target.key?.label ?? '' });
    details.push({ label: 'Target', value: target.key?.id ?? '' });
  }
  return {
    action: trust ? 'security-trust-save' : action === 'add' ? 'security-key-add' : 'security-key-remove',
    scenario: 'generic',
    title: { trust: 'Security settings need attention', add: 'Signing key could not be registered', remove: 'Signing key could not be removed' }[action],
    description: {
      trust: 'Ostrel could not save the updated trust, certificate or proxy configuration.',
      add: 'Ostrel could not register this signing key in the local security configuration.',
      remove: 'Ostrel could not remove this signing key from the local security configuration.',
    }[action],
    dismissLabel: trust ? 'Review settings' : 'Review key entry',
    riskLevel: action === 'remove' ? 'medium' : 'low',
    details,
    infoBoxes: trust
      ? [
          {
            title: 'What to verify',
            tone: 'warning',
            items: [
              'Check that proxy URLs, CA bundle paths and TLS settings point to valid local resources.',
              'If you added custom certificate pins, confirm the host, port and fingerprint are correct.',
              'Retry only after verifying that this machine should use these trust settings.',
            ],
          },
          {
            title: 'After this attempt',
            tone: 'info',
            items: [
              'The previous security and trust settings stay in place.',
              'No repository history or remote data was changed by this failure.',
              'Ostrel does not relax TLS or proxy rules automatically after a rejected save.',
            ],
          },
        ]
      : [
          {
            title: 'What to verify',
            tone: 'warning',
            items: [
              'Check that the key identifier, label and optional path match the signing setup used on this machine.',
              'If the path points to a local file, confirm it exists and the current desktop session can read it.',
              'Remember that adding or removing a key here does not import or revoke it inside GPG, SSH or the OS agent by itself.',
            ],
          },
          action === 'remove'
            ? {
                title: 'After this attempt',
                tone: 'warning',
                items: [
                  'The key entry may still remain in Ostrel until the removal succeeds.',
                  'This failed attempt does not delete the underlying key file or revoke the key outside the app.',
                  'Signing behavior in Git/GPG/SSH stays unchanged until the local metadata update completes.',
                ],
              }
            : {
                title: 'After this attempt',
                tone: 'info',
                items: [
                  'The new key entry was not added to Ostrel yet.',
                  'This failed attempt does not import the key into GPG, SSH or the operating system agent.',
                  'Repository signing behavior stays on the previous local configuration until the entry is registered successfully.',
                ],
              },
        ],
    note: 'Ostrel keeps the existing local security state untouched instead of guessing how to rewrite trust or signing configuration after a failed attempt.',
    errorMessage: cleanErrorMessage(error),
  };
}

const EMPTY_KEYS: SigningKeys = { gpg: [], ssh: [], x509: [] };

export const useSecurity = create<SecurityState>()((set, get) => {
  let loading: Promise<void> | undefined;
  let loadAgain = false;
  let agents: Promise<void> | undefined;
  let agentsAgain = false;

  const fail = (action: SecurityAction, error: unknown, target: Parameters<typeof securityRecovery>[2]) => {
    set({ loading: false, error: null });
    useRecoveryDialog.getState().open(securityRecovery(action, error, target));
    return markActionHandled(error);
  };

  return {
    loading: false,
    error: null,
    loaded: false,
    trust: normalizeTrust({}),
    keys: EMPTY_KEYS,
    agents: { ssh: { running: false }, gpg: { running: false } },

    load() {
      if (loading) {
        loadAgain = true;
        return loading;
      }
      loading = (async () => {
        do {
          loadAgain = false;
          set({ loading: true });
          try {
            const [trust, keys] = await Promise.all([sendCommand('rpc_security_get_trust'), sendCommand('rpc_security_list_keys')]);
            set({ trust: normalizeTrust(trust), keys: keysFromReply(keys), loading: false, error: null, loaded: true });
          } catch (error) {
            set({ loading: false, loaded: false, error: cleanErrorMessage(error) });
            continue;
          }
          await get().refreshAgents();
        } while (loadAgain);
      })().finally(() => {
        loading = undefined;
      });
      return loading;
    },

    async saveTrust(trust) {
      try {
        await sendCommand('rpc_security_set_trust', { config: trustToRequest(trust) });
      } catch (error) {
        throw fail('trust', error, { trust });
      }
      set({ trust: { ...trust, pinnedCerts: trust.pinnedCerts.map((pin) => ({ ...pin })) } });
    },

    async addKey(kind, entry) {
      try {
        await sendCommand('rpc_security_add_key', { kind, id: entry.id, label: entry.label, path: entry.path });
      } catch (error) {
        throw fail('add', error, { kind, key: entry });
      }
      set((state) => ({ keys: { ...state.keys, [kind]: [...state.keys[kind], { ...entry }] } }));
    },

    async removeKey(kind, id) {
      const key = get().keys[kind].find((entry) => entry.id === id);
      try {
        await sendCommand('rpc_security_remove_key', { kind, id });
      } catch (error) {
        throw fail('remove', error, { kind, key: key ?? { id } });
      }
      set((state) => ({ keys: { ...state.keys, [kind]: state.keys[kind].filter((entry) => entry.id !== id) } }));
    },

    refreshAgents() {
      if (agents) {
        agentsAgain = true;
        return agents;
      }
      agents = (async () => {
        do {
          agentsAgain = false;
          try {
            const reply = (await (sendCommand('rpc_security_get_agents') as Promise<Record<string, unknown> | null>)) ?? {};
            set({ agents: { ssh: agentFromReply(reply.ssh_agent), gpg: agentFromReply(reply.gpg_agent) } });
          } catch (error) {
            set({ error: cleanErrorMessage(error) });
          }
        } while (agentsAgain);
      })().finally(() => {
        agents = undefined;
      });
      return agents;
    },
  };
});
