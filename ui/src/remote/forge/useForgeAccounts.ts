// The forge accounts section's wiring: which provider's form is open, what each form holds, the
// one token field and its wiping, and the vault and forge calls behind each button.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { hasBridge } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { buildForgeCredentialInput, FORGE_PROVIDERS, type AccountPreference, type ForgeAccount } from '../../session/credentials/forgeAccounts';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { preferencesFromReply, type RowStatus, type SecretInputHandle } from '../../security';
import { writeClipboard } from '../../shared/clipboard';
import { formatMessage } from '../../shared/messages';
import {
  accountsOfProvider,
  defaultsAfterSave,
  FORGE_ACCOUNT_PROVIDERS,
  formHostOf,
  freshForm,
  isOpenableUrl,
  type ForgeAccountProvider,
  type ForgeFormValues,
} from './forgeAccountsModel';
import { FORGE_TEXT as M } from './forgeAccountsText';

export type ForgeStatus = RowStatus & { host?: string; accountHint?: string };

/** Opens an address with the shell's opener, or in a new window outside the desktop application. */
export async function openExternalPage(url: string): Promise<void> {
  if (!isOpenableUrl(url)) throw new Error(formatMessage(M.notOpenable));
  if (hasBridge()) {
    await sendCommand('shell:open_url', { url });
    return;
  }
  const opened = window.open(url, '_blank', 'noopener,noreferrer');
  if (!opened) throw new Error(formatMessage(M.popupBlocked));
}

const revealSecret = async (account: ForgeAccount) => {
  const reply = await (sendCommand('rpc_credentials_reveal', { id: account.credential.id }) as Promise<{ secret?: unknown }>);
  return typeof reply?.secret === 'string' ? reply.secret : '';
};

// A token page that cannot open is copied instead, or at least named, so the user can reach it.
async function openTokenPage(url: string, f: (descriptor: MessageDescriptor, values?: Record<string, string>) => string) {
  const toast = useToastStore.getState();
  try {
    await openExternalPage(url);
  } catch (failure) {
    const error = errorText(failure);
    try {
      await writeClipboard(url);
      toast.error(f(M.openCopied, { error }));
    } catch {
      toast.error(f(M.openManual, { error, url }));
    }
  }
}

export function useForgeAccounts(preferences: AccountPreference[], onPreferences: (list: AccountPreference[]) => void) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const credentials = useCredentials((state) => state.items);
  const [openProvider, setOpenProvider] = useState<string | null>(null);
  const [forms, setForms] = useState<Record<string, ForgeFormValues>>(() =>
    Object.fromEntries(FORGE_ACCOUNT_PROVIDERS.map((provider) => [provider.id, freshForm(provider)])),
  );
  const [statuses, setStatuses] = useState<Record<string, ForgeStatus>>({});
  const [tokenEmpty, setTokenEmpty] = useState(true);
  const [testing, setTesting] = useState(false);
  const [disconnecting, setDisconnecting] = useState<ForgeAccount | null>(null);
  const token = useRef<SecretInputHandle>(null);
  // What the token field gets once the opened form has rendered: a revealed token, or nothing.
  const pendingToken = useRef<string | undefined>(undefined);
  const [formGeneration, setFormGeneration] = useState(0);
  const toast = useToastStore.getState();

  // The token field is wiped by its own unmount; this drops any form state tied to it as well.
  useEffect(() => () => token.current?.wipe(), []);

  const setForm = (id: string, values: ForgeFormValues) => setForms((old) => ({ ...old, [id]: values }));
  const closeForm = (provider: ForgeAccountProvider) => {
    token.current?.wipe();
    setForm(provider.id, freshForm(provider));
    setOpenProvider(null);
  };
  const openForm = (provider: ForgeAccountProvider, values: ForgeFormValues, secret?: string) => {
    setForm(provider.id, values);
    setOpenProvider(provider.id);
    setStatuses((old) => ({ ...old, [provider.id]: undefined as never }));
    pendingToken.current = secret;
    setFormGeneration((value) => value + 1);
  };

  useEffect(() => {
    const secret = pendingToken.current;
    pendingToken.current = undefined;
    if (secret === undefined) token.current?.wipe();
    else token.current?.fill(secret);
  }, [formGeneration]);

  async function setDefault(provider: ForgeAccountProvider, host: string, credentialId?: string) {
    const reply = await sendCommand('rpc_forge_accounts_set_default', { providerId: provider.id, host, ...(credentialId ? { credentialId } : {}) });
    const list = preferencesFromReply(reply);
    onPreferences(list);
    return list;
  }

  async function save(provider: ForgeAccountProvider, event: FormEvent) {
    event.preventDefault();
    const values = forms[provider.id];
    const host = formHostOf(provider, values);
    const secret = (token.current?.read() ?? '').trim();
    if (!secret) {
      setStatuses((old) => ({ ...old, [provider.id]: { tone: 'error', message: f(M.requiredSave, { provider: provider.name }), host } }));
      return;
    }
    const forgeProvider = FORGE_PROVIDERS.find((entry) => entry.id === provider.id)!;
    const accountsBefore = accountsOfProvider(credentials, provider.id, preferences);
    try {
      const saved = await useCredentials
        .getState()
        .save(buildForgeCredentialInput(forgeProvider, host, values.accountLabel, values.username, secret, values.credentialId));
      let current = preferences;
      for (const change of defaultsAfterSave({
        providerId: provider.id,
        host,
        originalHost: values.originalHost,
        editedId: values.credentialId,
        savedId: saved.id,
        preferences: current,
        accountsBefore,
      })) {
        current = await setDefault(provider, change.host, change.credentialId);
      }
      closeForm(provider);
      toast.success(values.credentialId ? f(M.updated, { provider: provider.name }) : f(M.saved, { provider: provider.name }));
    } catch (failure) {
      if (!isActionHandled(failure)) toast.error(errorText(failure));
    }
  }

  async function test(provider: ForgeAccountProvider) {
    const values = forms[provider.id];
    const host = formHostOf(provider, values);
    const secret = (token.current?.read() ?? '').trim();
    const put = (status: ForgeStatus) => setStatuses((old) => ({ ...old, [provider.id]: status }));
    if (!secret) {
      put({ tone: 'error', message: f(M.requiredTest, { provider: provider.name }), host });
      return;
    }
    setTesting(true);
    put({ tone: 'loading', message: f(M.testingAccount, { provider: provider.name, host }), host });
    try {
      const reply =
        (await (sendCommand('rpc_forge_accounts_test', {
          providerId: provider.id,
          host,
          ...(values.username.trim() ? { username: values.username.trim() } : {}),
          secret,
        }) as Promise<Record<string, unknown>>)) ?? {};
      put({ tone: 'success', message: String(reply.message ?? ''), host: String(reply.host ?? host), accountHint: String(reply.account_hint ?? '') });
    } catch (failure) {
      put({ tone: 'error', message: errorText(failure), host });
    } finally {
      setTesting(false);
    }
  }

  async function edit(provider: ForgeAccountProvider, account: ForgeAccount) {
    try {
      const secret = await revealSecret(account);
      openForm(
        provider,
        { host: account.host, accountLabel: account.accountLabel, username: account.username, credentialId: account.credential.id, originalHost: account.host },
        secret,
      );
    } catch (failure) {
      toast.error(f(M.unableLoad, { error: errorText(failure) }));
    }
  }

  async function copyToken(account: ForgeAccount) {
    try {
      await writeClipboard(await revealSecret(account));
      toast.success(f(M.copied));
    } catch (failure) {
      toast.error(f(M.unableCopy, { error: errorText(failure) }));
    }
  }

  return {
    f,
    credentials,
    preferences,
    openProvider,
    forms,
    statuses,
    tokenEmpty,
    setTokenEmpty,
    testing,
    token,
    disconnecting,
    setDisconnecting,
    toast,
    actions: { setForm, openForm, closeForm, setDefault, save, test, edit, copyToken, openTokenPage: (url: string) => openTokenPage(url, f) },
  };
}

export type ForgeAccountsState = ReturnType<typeof useForgeAccounts>;
