// Forge accounts as the integrations section shows them: the provider table, each provider's
// accounts with the host default first, where a provider's token page is, and which default
// changes a save or a disconnect makes.
import {
  credentialToForgeAccount,
  FORGE_PROVIDERS,
  isBoundAccount,
  normalizeForgeHost,
  normalizeHostAndPort,
  type AccountPreference,
  type CredentialEntry,
  type ForgeAccount,
} from '../../session/credentials/forgeAccounts';
import { logFailure } from '../../shared/notices/failures';

export interface ForgeAccountProvider {
  id: string;
  name: string;
  defaultHost: string;
  features: string[];
  scopes: string[];
  usernameLabel: string;
  accountPlaceholder: string;
  usernamePlaceholder: string;
  tokenPath: string;
}

const host = (id: string) => FORGE_PROVIDERS.find((provider) => provider.id === id)!.defaultHost;

export const FORGE_ACCOUNT_PROVIDERS: ForgeAccountProvider[] = [
  {
    id: 'github',
    name: 'GitHub',
    defaultHost: host('github'),
    features: ['prs', 'ci', 'reviews'],
    scopes: ['repo', 'read:user', 'workflow'],
    usernameLabel: 'Login',
    accountPlaceholder: 'Work account',
    usernamePlaceholder: 'octo-dev',
    tokenPath: '/settings/tokens/new?scopes=repo,read:user,workflow&description=Ostrel',
  },
  {
    id: 'gitlab',
    name: 'GitLab',
    defaultHost: host('gitlab'),
    features: ['prs', 'ci'],
    scopes: ['api', 'read_user'],
    usernameLabel: 'Login or email',
    accountPlaceholder: 'Personal account',
    usernamePlaceholder: 'dev@example.com',
    tokenPath: '/-/profile/personal_access_tokens?name=Ostrel&scopes=api,read_user',
  },
  {
    id: 'gitea',
    name: 'Gitea',
    defaultHost: host('gitea'),
    features: ['prs', 'reviews'],
    scopes: ['repo', 'user', 'issue'],
    usernameLabel: 'Username',
    accountPlaceholder: 'Gitea account',
    usernamePlaceholder: 'dev',
    tokenPath: '/user/settings/applications',
  },
  {
    id: 'bitbucket',
    name: 'Bitbucket',
    defaultHost: host('bitbucket'),
    features: ['prs'],
    scopes: ['pullrequest', 'account'],
    usernameLabel: 'Username',
    accountPlaceholder: 'Workspace account',
    usernamePlaceholder: 'team-user',
    tokenPath: '/account/settings/app-passwords/new',
  },
  {
    id: 'azure',
    name: 'Azure DevOps',
    defaultHost: host('azure'),
    features: ['prs'],
    scopes: ['Code (Read)', 'Work Items (Read)'],
    usernameLabel: 'Username hint',
    accountPlaceholder: 'Org PAT',
    usernamePlaceholder: 'azure',
    tokenPath: '/_usersSettings/tokens',
  },
];

export const tokenPageUrl = (provider: ForgeAccountProvider) => `https://${provider.defaultHost}${provider.tokenPath}`;

export function accountsOfProvider(credentials: CredentialEntry[], providerId: string, preferences: AccountPreference[]): ForgeAccount[] {
  const accounts = credentials
    .map((credential) => credentialToForgeAccount(credential))
    .filter((account): account is ForgeAccount => account !== undefined && account.providerId === providerId);
  const isDefault = (account: ForgeAccount) => isBoundAccount(preferences, account.providerId, account.host, account.credential.id);
  return accounts.sort((a, b) => Number(isDefault(b)) - Number(isDefault(a)) || a.accountLabel.localeCompare(b.accountLabel));
}

export function isRepositoryScoped(provider: ForgeAccountProvider, formHost: string): boolean {
  if (provider.id === 'azure') return true;
  const normalised = normalizeForgeHost(formHost);
  return provider.id === 'bitbucket' && normalised !== '' && normalised !== provider.defaultHost;
}

export interface TokenPage {
  url: string;
  direct: boolean;
}

export function resolveTokenPage(provider: ForgeAccountProvider, formHost: string): TokenPage {
  const wanted = normalizeForgeHost(formHost);
  const base = tokenPageUrl(provider);
  const onDefault = wanted === '' || wanted === provider.defaultHost;
  if (onDefault) return { url: base, direct: provider.id !== 'azure' };
  try {
    const parsed = new URL(base);
    return { url: `${parsed.protocol}//${wanted}${parsed.pathname}${parsed.search}${parsed.hash}`, direct: false };
  } catch {
    return { url: `https://${wanted}`, direct: false };
  }
}

const LOOPBACK = /^(127(?:\.\d{1,3}){3}|\[::1\]|localhost)$/i;

/** Only web pages go to the system opener: https anywhere, plain http only on this machine. */
export function isOpenableUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol === 'https:') return parsed.hostname !== '';
  return parsed.protocol === 'http:' && LOOPBACK.test(parsed.hostname);
}

export interface DefaultChange {
  host: string;
  credentialId?: string;
}

export interface SavePlanInput {
  providerId: string;
  host: string;
  originalHost: string;
  editedId: string | undefined;
  savedId: string;
  preferences: AccountPreference[];
  /** The provider's accounts before this save. */
  accountsBefore: ForgeAccount[];
}

/** The default changes after saving an account, in the order they must be sent. */
export function defaultsAfterSave(input: SavePlanInput): DefaultChange[] {
  const hostNow = normalizeHostAndPort(input.host);
  const original = normalizeHostAndPort(input.originalHost);
  const editing = !!input.editedId;
  const wasDefault = editing && original !== '' && isBoundAccount(input.preferences, input.providerId, original, input.editedId!);
  const hostChanged = editing && original !== '' && original !== hostNow;
  if (wasDefault) return hostChanged ? [{ host: original }, { host: hostNow, credentialId: input.savedId }] : [{ host: hostNow, credentialId: input.savedId }];
  const hasPreference = input.preferences.some((entry) => entry.providerId.toLowerCase() === input.providerId && normalizeHostAndPort(entry.host) === hostNow);
  const othersOnHost = input.accountsBefore.some((account) => account.credential.id !== input.savedId && normalizeHostAndPort(account.host) === hostNow);
  return !hasPreference && !othersOnHost ? [{ host: hostNow, credentialId: input.savedId }] : [];
}

export interface DisconnectPlan {
  wasDefault: boolean;
  replacementId: string | undefined;
}

export function planDisconnect(account: ForgeAccount, sortedAccounts: ForgeAccount[], preferences: AccountPreference[]): DisconnectPlan {
  const replacement = sortedAccounts.find(
    (other) => other.credential.id !== account.credential.id && normalizeHostAndPort(other.host) === normalizeHostAndPort(account.host),
  );
  return { wasDefault: isBoundAccount(preferences, account.providerId, account.host, account.credential.id), replacementId: replacement?.credential.id };
}

export interface DisconnectSteps {
  setDefault(host: string, credentialId: string | undefined): Promise<unknown>;
  remove(credentialId: string): Promise<unknown>;
}

/**
 * Moves or clears the host's default before the credential goes, so a failed default change never
 * leaves a default naming a deleted credential; a failed removal puts the default back.
 */
export async function disconnectAccount(account: ForgeAccount, plan: DisconnectPlan, steps: DisconnectSteps): Promise<void> {
  if (plan.wasDefault) await steps.setDefault(account.host, plan.replacementId);
  try {
    await steps.remove(account.credential.id);
  } catch (error) {
    if (plan.wasDefault) await steps.setDefault(account.host, account.credential.id).catch(logFailure('Restoring the default forge account failed'));
    throw error;
  }
}

/** What the add or edit form holds; the token is never part of it. */
export interface ForgeFormValues {
  host: string;
  accountLabel: string;
  username: string;
  credentialId?: string;
  originalHost: string;
}

export const freshForm = (provider: ForgeAccountProvider): ForgeFormValues => ({
  host: provider.defaultHost,
  accountLabel: '',
  username: '',
  originalHost: '',
});

/** The host the form acts on: what was typed, normalised, else the provider's own host. */
export const formHostOf = (provider: ForgeAccountProvider, values: Pick<ForgeFormValues, 'host'>) => normalizeHostAndPort(values.host) || provider.defaultHost;

/** The name the vault record will carry; undefined asks for the provider's fallback wording. */
export const typedAccountLabel = (values: Pick<ForgeFormValues, 'accountLabel' | 'username'>) =>
  values.accountLabel.trim() || values.username.trim() || undefined;

export type FormBlock = 'vault' | 'token' | undefined;

/** Why Test and Save cannot run: a blocked vault comes before a missing token. */
export const formBlock = (vaultBlocked: boolean, tokenEmpty: boolean): FormBlock => (vaultBlocked ? 'vault' : tokenEmpty ? 'token' : undefined);
