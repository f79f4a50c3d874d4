// Stored credentials seen as forge logins, and host normalisation for comparing them with remotes.

export interface ForgeProvider {
  id: string;
  name: string;
  defaultHost: string;
}

export const FORGE_PROVIDERS: ForgeProvider[] = [
  { id: 'github', name: 'GitHub', defaultHost: 'github.com' },
  { id: 'gitlab', name: 'GitLab', defaultHost: 'gitlab.com' },
  { id: 'gitea', name: 'Gitea', defaultHost: 'gitea.com' },
  { id: 'bitbucket', name: 'Bitbucket', defaultHost: 'bitbucket.org' },
  { id: 'azure', name: 'Azure DevOps', defaultHost: 'dev.azure.com' },
];

export interface CredentialEntry {
  id: string;
  label: string;
  username: string;
  kind: number;
  createdAt?: number;
  updatedAt?: number;
  service?: string;
  host?: string;
}

export interface ForgeAccount {
  credential: CredentialEntry;
  providerId: string;
  providerName: string;
  host: string;
  accountLabel: string;
  username: string;
  isLegacy: boolean;
}

export interface AccountPreference {
  providerId: string;
  host: string;
  credentialId: string;
}

export function normalizeForgeHost(text: string): string {
  let host = text.trim().replace(/\/+$/, '');
  const scheme = host.indexOf('://');
  if (scheme >= 0) host = host.slice(scheme + 3);
  const slash = host.indexOf('/');
  if (slash >= 0) host = host.slice(0, slash);
  const at = host.lastIndexOf('@');
  if (at >= 0) host = host.slice(at + 1);
  // Without a scheme, git reads `host:path` as an scp-like address: what follows the colon is the
  // path, not a port.
  if (scheme < 0 && !host.startsWith('[')) host = host.split(':', 1)[0];
  host = host.replace(/:\d*$/, '');
  return host.trim().toLowerCase();
}

/**
 * The host with its port, as the application core keys accounts, preferences and bindings: an account for
 * host:8443 is not one for host:443. A scheme's default port is dropped; an IPv6 literal keeps
 * its brackets (a bare one gets them, with no port).
 */
export function normalizeHostAndPort(text: string): string {
  let rest = text.trim().replace(/\/+$/, '');
  let scheme = '';
  for (let sep = rest.indexOf('://'); sep >= 0; sep = rest.indexOf('://')) {
    scheme = rest.slice(0, sep).trim().toLowerCase();
    rest = rest.slice(sep + 3).replace(/\/+$/, '');
  }
  rest = rest.split(/[/?#]/, 1)[0];
  rest = rest.slice(rest.lastIndexOf('@') + 1).trim();
  let host = rest;
  let port = '';
  if (rest.startsWith('[')) {
    const close = rest.indexOf(']');
    if (close <= 1) return '';
    host = rest.slice(0, close + 1);
    if (rest[close + 1] === ':') port = rest.slice(close + 2).trim();
  } else if ((rest.match(/:/g) ?? []).length > 1) {
    return `[${rest.toLowerCase()}]`;
  } else {
    const colon = rest.indexOf(':');
    if (colon >= 0) [host, port] = [rest.slice(0, colon).trim(), rest.slice(colon + 1).trim()];
  }
  host = host.toLowerCase();
  if (!host) return '';
  port = port.replace(/^0+(?=.)/, '');
  const defaultPort = scheme === 'http' ? '80' : scheme === 'ssh' ? '22' : '443';
  if (!/^\d+$/.test(port) || port === defaultPort) return host;
  return `${host}:${port}`;
}

export function buildForgeCredentialInput(provider: ForgeProvider, host: string, label: string, username: string, secret: string, id?: string) {
  return {
    ...(id ? { id } : {}),
    label: label.trim() || username.trim() || `${provider.name} account`,
    username: username.trim(),
    kind: 1,
    secret: secret.trim(),
    service: provider.id,
    host: normalizeHostAndPort(host) || provider.defaultHost,
  };
}

export function credentialToForgeAccount(credential: CredentialEntry, providers: ForgeProvider[] = FORGE_PROVIDERS): ForgeAccount | undefined {
  if (credential.service && credential.host) {
    const provider = providers.find((entry) => entry.id === credential.service!.toLowerCase());
    if (!provider) return undefined;
    return {
      credential,
      providerId: provider.id,
      providerName: provider.name,
      host: normalizeHostAndPort(credential.host),
      accountLabel: credential.label.trim() || `${provider.name} account`,
      username: credential.username,
      isLegacy: false,
    };
  }
  const parts = credential.label.split(' / ');
  if (parts.length >= 3) {
    const provider = providers.find((entry) => entry.id === parts[0].trim().toLowerCase() || entry.name.toLowerCase() === parts[0].trim().toLowerCase());
    const host = normalizeHostAndPort(parts[1]);
    if (provider && host) {
      return {
        credential,
        providerId: provider.id,
        providerName: provider.name,
        host,
        accountLabel: parts.slice(2).join(' / '),
        username: credential.username,
        isLegacy: false,
      };
    }
  }
  const legacy = providers.find((entry) => entry.defaultHost === credential.label || entry.defaultHost === credential.username);
  if (!legacy) return undefined;
  return {
    credential,
    providerId: legacy.id,
    providerName: legacy.name,
    host: legacy.defaultHost,
    accountLabel: `${legacy.name} token`,
    username: credential.username === legacy.defaultHost ? '' : credential.username,
    isLegacy: true,
  };
}

export function isBoundAccount(preferences: AccountPreference[], providerId: string, host: string, credentialId: string): boolean {
  return preferences.some(
    (entry) =>
      entry.credentialId === credentialId && entry.providerId.toLowerCase() === providerId && normalizeHostAndPort(entry.host) === normalizeHostAndPort(host),
  );
}

export function forgeAccountsForHost(credentials: CredentialEntry[], host: string, providers: ForgeProvider[] = FORGE_PROVIDERS): ForgeAccount[] {
  const wanted = normalizeHostAndPort(host);
  if (!wanted) return [];
  return credentials
    .map((credential) => credentialToForgeAccount(credential, providers))
    .filter((account): account is ForgeAccount => account !== undefined && normalizeHostAndPort(account.host) === wanted);
}
