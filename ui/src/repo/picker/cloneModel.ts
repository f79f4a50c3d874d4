// The clone form's plan as pure functions: where a URL points, the folder it suggests, the final
// path, the checks before a clone, the request sent, the readiness of saved accounts and the size
// advice.
import { FORGE_PROVIDERS, normalizeForgeHost, type ForgeAccount } from '../../session/credentials/forgeAccounts';
import { forgeRepoMetadataTarget, type ForgeRepoTarget } from '../../security';
import type { VaultReadiness, VaultSummary } from '../../security';

export interface CloneSource {
  transport: string;
  hostLabel: string;
  normalizedHost: string;
  providerName?: string;
}

export function cloneSource(rawUrl: string): CloneSource {
  const url = rawUrl.trim();
  if (!url) return { transport: 'Pending', hostLabel: 'Pending', normalizedHost: '' };
  let transport: string;
  let rawHost = '';
  if (url.startsWith('git@')) {
    transport = 'SSH';
    const rest = url.slice(url.indexOf('@') + 1);
    const colon = rest.indexOf(':');
    rawHost = colon >= 0 ? rest.slice(0, colon) : '';
  } else {
    try {
      const parsed = new URL(url);
      transport = parsed.protocol.replace(/:$/, '').toUpperCase();
      rawHost = parsed.host;
    } catch {
      return { transport: 'Git', hostLabel: 'Custom host', normalizedHost: '' };
    }
  }
  const normalizedHost = rawHost ? normalizeForgeHost(rawHost) : '';
  const provider = FORGE_PROVIDERS.find((entry) => entry.defaultHost === normalizedHost);
  return { transport, hostLabel: normalizedHost || rawHost || 'Custom host', normalizedHost, ...(provider ? { providerName: provider.name } : {}) };
}

export function suggestFolderName(rawUrl: string): string {
  const url = rawUrl.trim().replace(/[/\\]+$/, '');
  if (!url) return '';
  const pieces = url.split(/[/:]/).filter((piece) => piece.length > 0);
  return (pieces[pieces.length - 1] ?? '').replace(/\.git$/i, '');
}

export function finalClonePath(parentFolder: string, folderName: string): string {
  const parent = parentFolder.trim().replace(/[/\\]+$/, '');
  const name = folderName.trim().replace(/^[/\\]+/, '');
  if (!parent) return name;
  if (!name) return parent;
  const separator = parent.includes('\\') ? '\\' : '/';
  return parent + separator + name.replace(/[/\\]+/g, separator);
}

export const sparsePatternList = (text: string) =>
  text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line.length > 0);

export interface CloneFields {
  url: string;
  parentFolder: string;
  folderName: string;
  partial: boolean;
  partialFilter: string;
  shallow: boolean;
  depth: string;
  recurseSubmodules: boolean;
  sparse: boolean;
  sparsePatterns: string;
  sparseCone: boolean;
}

export const CLONE_DEFAULTS: CloneFields = {
  url: '',
  parentFolder: '',
  folderName: '',
  partial: false,
  partialFilter: 'blob:none',
  shallow: false,
  depth: '1',
  recurseSubmodules: true,
  sparse: false,
  sparsePatterns: '',
  sparseCone: true,
};

export const MISSING_FIELDS_MESSAGE = 'Please provide the repository URL, a parent folder, and the new repository folder name.';
export const MISSING_FILTER_MESSAGE = 'Partial clone needs a filter such as `blob:none`.';
export const BAD_DEPTH_MESSAGE = 'Shallow clone depth must be a positive number, such as 1.';

export interface CloneRequest {
  url: string;
  path: string;
  partialFilter?: string;
  shallowDepth?: number;
  sparseCheckout?: true;
  sparsePatterns?: string[];
  sparseCone?: boolean;
  recurseSubmodules: boolean;
}

/** The request for the clone, or the inline error that stops it. */
export function planClone(fields: CloneFields): { error: string } | { request: CloneRequest } {
  const url = fields.url.trim();
  if (!url || !fields.parentFolder.trim() || !fields.folderName.trim()) return { error: MISSING_FIELDS_MESSAGE };
  if (fields.partial && !fields.partialFilter.trim()) return { error: MISSING_FILTER_MESSAGE };
  // Digits only: parseInt would read "1abc" as 1 and "1e3" as 1.
  const depthText = fields.depth.trim();
  const depth = /^[+-]?\d+$/.test(depthText) ? Number.parseInt(depthText, 10) : Number.NaN;
  if (fields.shallow && (!Number.isSafeInteger(depth) || depth < 1)) return { error: BAD_DEPTH_MESSAGE };
  return {
    request: {
      url,
      path: finalClonePath(fields.parentFolder, fields.folderName),
      ...(fields.partial ? { partialFilter: fields.partialFilter.trim() } : {}),
      ...(fields.shallow ? { shallowDepth: depth } : {}),
      ...(fields.sparse ? { sparseCheckout: true as const, sparsePatterns: sparsePatternList(fields.sparsePatterns), sparseCone: fields.sparseCone } : {}),
      recurseSubmodules: fields.recurseSubmodules,
    },
  };
}

export type ClonePreset = 'full' | 'large' | 'quick';

export function applyPreset(fields: CloneFields, preset: ClonePreset): CloneFields {
  if (preset === 'full') return { ...fields, partial: false, shallow: false, depth: '1' };
  return { ...fields, partial: true, partialFilter: 'blob:none', shallow: preset === 'quick', depth: '1' };
}

export const largeModeActive = (fields: CloneFields) => fields.partial && fields.partialFilter.trim() === 'blob:none';
export const quickStartActive = (fields: CloneFields) => largeModeActive(fields) && fields.shallow && fields.depth.trim() === '1';

export function strategyParts(fields: CloneFields): string[] {
  const parts = [fields.partial ? 'Partial clone' : 'Standard clone'];
  if (fields.shallow) parts.push(`Depth ${fields.depth.trim() || '1'}`);
  if (fields.sparse) parts.push(sparsePatternList(fields.sparsePatterns).length > 0 ? 'Sparse checkout with patterns' : 'Sparse checkout');
  if (fields.recurseSubmodules) parts.push('Submodules');
  return parts;
}

/** Saved forge accounts for the clone source's host, in the order the form offers them. */
export function matchingAccounts(accounts: readonly ForgeAccount[], normalizedHost: string): ForgeAccount[] {
  if (!normalizedHost) return [];
  const key = (account: ForgeAccount) => account.accountLabel || account.username || account.credential.id;
  return accounts.filter((account) => normalizeForgeHost(account.host) === normalizedHost).sort((a, b) => key(a).localeCompare(key(b)));
}

export const accountName = (account: ForgeAccount) => account.accountLabel || account.username || account.credential.id;

export type Tone = 'info' | 'warning' | 'success';

export interface Readiness {
  tone: Tone;
  label: string;
  reason: string;
}

export interface ReadinessInput {
  url: string;
  source: CloneSource;
  bridge: boolean;
  vault: VaultReadiness;
  vaultSummary: VaultSummary;
  credentialsLoading: boolean;
  accounts: readonly ForgeAccount[];
}

export function cloneReadiness({ url, source, bridge, vault, vaultSummary, credentialsLoading, accounts }: ReadinessInput): Readiness {
  if (!url.trim())
    return { tone: 'info', label: 'Paste repository URL', reason: 'Paste the remote URL first so Ostrel can resolve the host and look for saved accounts.' };
  if (!source.normalizedHost)
    return {
      tone: 'warning',
      label: 'Host not recognized',
      reason: 'Use a standard HTTPS or SSH repository URL so Ostrel can match saved accounts for that host.',
    };
  if (!bridge) return { tone: vaultSummary.tone, label: vaultSummary.label, reason: vaultSummary.message };
  if (vault.status === 'loading')
    return { tone: 'info', label: 'Checking vault', reason: 'Checking native secure storage before evaluating saved accounts for this clone target.' };
  if (!vault.available) return { tone: 'warning', label: vaultSummary.label, reason: vaultSummary.message };
  if (credentialsLoading) return { tone: 'info', label: 'Checking saved accounts', reason: `Loading saved forge accounts for ${source.hostLabel}.` };
  if (accounts.length === 0) {
    return {
      tone: 'warning',
      label: 'Needs saved account',
      reason:
        source.transport === 'SSH'
          ? `No saved Ostrel account matches ${source.hostLabel} yet. SSH clone can still succeed through your SSH agent or external Git helpers.`
          : `No saved Ostrel account matches ${source.hostLabel} yet. HTTPS clone can still succeed through external Git credential helpers, but Ostrel cannot preflight a saved account for this host.`,
    };
  }
  if (accounts.length === 1)
    return {
      tone: 'success',
      label: 'Saved account ready',
      reason: `Ostrel found ${accounts[0].providerName} account ${accounts[0].accountLabel} for ${source.hostLabel}.`,
    };
  return {
    tone: 'info',
    label: 'Multiple saved accounts',
    reason: `Ostrel found ${accounts.length} saved accounts for ${source.hostLabel}. Review forge accounts if this host should use a specific default.`,
  };
}

export interface PreflightAvailability {
  canAnalyze: boolean;
  label: string;
  reason: string;
  target?: ForgeRepoTarget;
}

export const PREFLIGHT_UNAVAILABLE = 'Preflight unavailable';

export function preflightAvailability(url: string, source: CloneSource, account: ForgeAccount | undefined): PreflightAvailability {
  if (!url.trim()) return { canAnalyze: false, label: 'Paste repository URL', reason: 'Paste a remote URL before asking the forge for repository metadata.' };
  if (!account)
    return { canAnalyze: false, label: 'Saved account required', reason: 'Remote size preflight only runs when Ostrel has a saved account for this host.' };
  const target = forgeRepoMetadataTarget(url.trim(), account.providerId);
  if (target && target.providerName === account.providerName && source.normalizedHost === normalizeForgeHost(account.host)) {
    return {
      canAnalyze: true,
      label: 'Remote preflight ready',
      reason: `Use ${account.accountLabel || account.username || account.providerName} to ask ${target.providerName} for an approximate repository size before cloning.`,
      target,
    };
  }
  return {
    canAnalyze: false,
    label: PREFLIGHT_UNAVAILABLE,
    reason: 'Remote size preflight supports saved accounts only for repository URLs on GitHub and on the public cloud services of GitLab and Bitbucket.',
  };
}

export type Recommendation = 'unknown' | 'normal' | 'large' | 'very-large';

export const LARGE_BYTES = 262_144_000;
export const VERY_LARGE_BYTES = 1_073_741_824;

export function sizeRecommendation(sizeBytes: number | undefined): Recommendation {
  if (sizeBytes === undefined) return 'unknown';
  if (sizeBytes >= VERY_LARGE_BYTES) return 'very-large';
  if (sizeBytes >= LARGE_BYTES) return 'large';
  return 'normal';
}

export function sizeMessage(recommendation: Recommendation, providerName: string, sizeLabel: string | undefined): string {
  switch (recommendation) {
    case 'unknown':
      return `${providerName} did not expose a repository size for this account. Clone can still continue.`;
    case 'very-large':
      return `Approximate remote size is ${sizeLabel}. Use Large repository mode before cloning.`;
    case 'large':
      return `Approximate remote size is ${sizeLabel}. Large repository mode is recommended.`;
    default:
      return `Approximate remote size is ${sizeLabel}. A full clone should be reasonable.`;
  }
}

/** The post-open comparison of two paths: separators, trailing separators, and case on Windows. */
export function samePickerPath(left: string | null | undefined, right: string | null | undefined): boolean {
  const normal = (path: string | null | undefined) => {
    const trimmed = (path ?? '').trim();
    const windows = /^[A-Za-z]:/.test(trimmed) || trimmed.startsWith('\\\\');
    const key = trimmed.replace(/\\/g, '/').replace(/\/+$/, '');
    return windows ? key.toLowerCase() : key;
  };
  return normal(left) !== '' && normal(left) === normal(right);
}

export type PlanLine = 'shallow' | 'partial' | 'full';

/** Which one-line plan the weight card shows: quick start first, then any partial clone. */
export function planLine(fields: CloneFields): PlanLine {
  if (quickStartActive(fields)) return 'shallow';
  return fields.partial ? 'partial' : 'full';
}
