// The clone form's remote size check. A forge token travels in page script here, so a request is
// made only to an address built below for one of the known forges' default API hosts: no cookies,
// no redirects, and headers are never logged.
import { FORGE_PROVIDERS } from '../../session/credentials/forgeAccounts';

export interface ForgeRepoTarget {
  providerId: 'github' | 'gitlab' | 'bitbucket';
  providerName: string;
  repoPath: string;
  apiUrl: string;
}

const API_ORIGINS: Record<ForgeRepoTarget['providerId'], string> = {
  github: 'https://api.github.com',
  gitlab: 'https://gitlab.com',
  bitbucket: 'https://api.bitbucket.org',
};

/** Targets built here, remembered so that only they are ever fetched. */
const builtTargets = new WeakSet<ForgeRepoTarget>();

function hostAndPath(url: string): { host: string; path: string } | undefined {
  const ssh = /^git@([^:/]+):(.+)$/.exec(url.trim());
  if (ssh) return { host: ssh[1].toLowerCase(), path: ssh[2] };
  try {
    const parsed = new URL(url.trim());
    return { host: parsed.hostname.toLowerCase(), path: parsed.pathname };
  } catch {
    return undefined;
  }
}

export function forgeRepoMetadataTarget(url: string, providerId?: string): ForgeRepoTarget | undefined {
  const parts = hostAndPath(url);
  if (!parts) return undefined;
  const provider = providerId ? FORGE_PROVIDERS.find((entry) => entry.id === providerId) : FORGE_PROVIDERS.find((entry) => entry.defaultHost === parts.host);
  if (!provider || !(provider.id in API_ORIGINS) || provider.defaultHost !== parts.host) return undefined;
  let segments: string[];
  try {
    segments = parts.path
      .replace(/^\/+|\/+$/g, '')
      .replace(/\.git$/i, '')
      .split('/')
      .filter((segment) => segment.length > 0)
      .map((segment) => decodeURIComponent(segment));
  } catch {
    return undefined;
  }
  if (segments.length < 2) return undefined;
  const id = provider.id as ForgeRepoTarget['providerId'];
  const origin = API_ORIGINS[id];
  let target: ForgeRepoTarget;
  if (id === 'github') {
    const [owner, repo] = segments;
    target = {
      providerId: id,
      providerName: provider.name,
      repoPath: `${owner}/${repo}`,
      apiUrl: `${origin}/repos/${encodeURIComponent(owner)}/${encodeURIComponent(repo)}`,
    };
  } else if (id === 'gitlab') {
    const full = segments.join('/');
    target = { providerId: id, providerName: provider.name, repoPath: full, apiUrl: `${origin}/api/v4/projects/${encodeURIComponent(full)}` };
  } else {
    const [workspace, repo] = segments;
    target = {
      providerId: id,
      providerName: provider.name,
      repoPath: `${workspace}/${repo}`,
      apiUrl: `${origin}/2.0/repositories/${encodeURIComponent(workspace)}/${encodeURIComponent(repo)}`,
    };
  }
  // Frozen, so the address cannot be pointed elsewhere after it was built.
  Object.freeze(target);
  builtTargets.add(target);
  return target;
}

export function forgeAuthHeaders(providerId: string, username: string, token: string): Record<string, string> {
  if (providerId === 'github') {
    return { Accept: 'application/vnd.github+json', Authorization: `Bearer ${token}`, 'X-GitHub-Api-Version': '2022-11-28' };
  }
  if (providerId === 'gitlab') return { Accept: 'application/json', 'PRIVATE-TOKEN': token };
  const basic = typeof btoa === 'function' ? `Basic ${btoa(`${username}:${token}`)}` : `Bearer ${token}`;
  return { Accept: 'application/json', Authorization: basic };
}

export const FOREIGN_TARGET_MESSAGE = 'Refusing to send forge credentials to an address that was not built for a known forge.';

export async function fetchForgeRepoMetadata(
  fetcher: typeof fetch,
  target: ForgeRepoTarget,
  options: { headers?: Record<string, string>; signal?: AbortSignal } = {},
  timeoutMs: number,
): Promise<{ target: ForgeRepoTarget; response: Response; json: unknown }> {
  // Only an untouched target built above: its address still on its forge's API origin.
  const origin = API_ORIGINS[target.providerId];
  if (!builtTargets.has(target) || !origin || new URL(target.apiUrl).origin !== origin) throw new Error(FOREIGN_TARGET_MESSAGE);
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetcher(target.apiUrl, {
      method: 'GET',
      headers: options.headers,
      signal: controller.signal,
      credentials: 'omit',
      redirect: 'error',
      referrerPolicy: 'no-referrer',
    });
    let json: unknown = null;
    try {
      json = await response.json();
    } catch {
      json = null;
    }
    return { target, response, json };
  } finally {
    clearTimeout(timer);
  }
}

export function forgeRepoSizeBytes(providerId: string, record: unknown): number | undefined {
  const data = (record ?? {}) as Record<string, unknown>;
  let value: unknown;
  if (providerId === 'github') value = typeof data.size === 'number' ? data.size * 1024 : undefined;
  else if (providerId === 'gitlab') value = (data.statistics as Record<string, unknown> | undefined)?.repository_size;
  else value = data.size;
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
}

export function formatByteSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return 'Unknown';
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  if (unit === 0) return `${Math.round(value)} B`;
  const decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(decimals)} ${units[unit]}`;
}
