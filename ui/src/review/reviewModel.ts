// The review mode's pure parts: which forge a remote belongs to, whether the review actions can run,
// the inbox order, labels of states and checks, and which forge links may be opened.
import type { ProposalBody } from '../session/agents/proposals';
import { FORGE_PROVIDERS, forgeAccountsForHost, normalizeForgeHost, normalizeHostAndPort, type CredentialEntry } from '../session/credentials/forgeAccounts';
import type { RemoteBinding } from '../security';
import type { RiskLevel } from '../shared/recovery/types';

export type ProviderId = 'github' | 'gitlab' | 'gitea' | 'bitbucket' | 'azure';

export function providerFromHint(hint: unknown): ProviderId | undefined {
  return ({ 1: 'github', 2: 'gitlab', 3: 'bitbucket', 4: 'azure' } as Record<number, ProviderId>)[Number(hint)];
}

export function providerFromUrl(url: string): ProviderId | undefined {
  const host = normalizeForgeHost(url);
  if (!host) return undefined;
  if (host === 'github.com' || host.includes('github')) return 'github';
  if (host === 'gitlab.com' || host.includes('gitlab')) return 'gitlab';
  if (host === 'gitea.com' || host.includes('gitea')) return 'gitea';
  if (host === 'bitbucket.org' || host.includes('bitbucket') || url.trim().toLowerCase().includes('/bitbucket/')) return 'bitbucket';
  if (host === 'dev.azure.com' || host === 'ssh.dev.azure.com' || host.endsWith('.visualstudio.com')) return 'azure';
  return undefined;
}

export const providerLabel = (provider: string | undefined) => FORGE_PROVIDERS.find((entry) => entry.id === provider)?.name;

export interface ReviewReadiness {
  ready: boolean;
  checking?: boolean;
  message: string;
}

export interface ReadinessInput {
  repoId: string | null;
  remotes: ReadonlyArray<{ name: string; urls: string[] }>;
  forgeHint: number | undefined;
  remote: string | undefined;
  accounts: { repoId: string | null; loading: boolean; error: string | null; bindings: readonly RemoteBinding[] };
  credentials: { loading: boolean; error: string | null; items: readonly CredentialEntry[] };
}

export function reviewReadiness({ repoId, remotes, forgeHint, remote, accounts, credentials }: ReadinessInput): ReviewReadiness {
  const remoteName = remote?.trim() || 'origin';
  if (!repoId) return { ready: false, message: 'Open a repository before using PR review actions.' };
  const configured = remotes.find((entry) => entry.name === remoteName);
  if (!configured) return { ready: false, message: `Remote ${remoteName} is not configured for this repository.` };
  const url = configured.urls.map((entry) => entry.trim()).find((entry) => entry.length > 0);
  if (!url) return { ready: false, message: `Remote ${remoteName} does not have a fetch URL yet.` };
  const fromHint = providerFromHint(forgeHint);
  const fromUrl = providerFromUrl(url);
  if (fromHint && fromUrl && fromHint !== fromUrl) return { ready: false, message: `Pull request provider does not match remote ${remoteName}.` };
  const provider = fromUrl ?? fromHint;
  if (!provider) return { ready: false, message: `Remote ${remoteName} is not a supported PR review beta provider.` };
  const label = providerLabel(provider);
  const remoteHost = normalizeHostAndPort(url);
  if (accounts.error) return { ready: false, message: `Unable to read linked account setup: ${accounts.error}` };
  if (accounts.repoId !== repoId || accounts.loading) return { ready: false, checking: true, message: `Checking linked forge account for ${remoteName}.` };
  const binding = accounts.bindings.find((entry) => entry.remoteName === remoteName);
  if (!binding) {
    if (credentials.error) return { ready: false, message: `Unable to read saved forge accounts: ${credentials.error}` };
    if (credentials.loading) return { ready: false, checking: true, message: `Checking saved ${label ?? 'forge'} accounts for ${remoteName}.` };
    if (forgeAccountsForHost([...credentials.items], remoteHost).some((account) => account.providerId === provider)) {
      return {
        ready: true,
        message: `${label ?? 'Forge'} account ready for ${remoteName}. Remote is not explicitly linked yet, but a saved account exists for ${remoteHost}.`,
      };
    }
    return { ready: false, message: `Link a saved ${label ?? 'forge'} account to remote ${remoteName} before using PR review actions.` };
  }
  if (binding.providerId !== provider) return { ready: false, message: `Linked account for ${remoteName} does not match the pull request provider.` };
  const accountHost = normalizeHostAndPort(binding.host);
  if (accountHost && remoteHost && accountHost !== remoteHost) {
    return { ready: false, message: `Linked account for ${remoteName} is configured for ${accountHost}, but the remote points to ${remoteHost}.` };
  }
  return { ready: true, message: `${label ?? 'Forge'} account ready for ${remoteName}.` };
}

export function proposalRisk(proposal: ProposalBody): RiskLevel {
  switch (proposal.operationType) {
    case 'discard':
      return 'high';
    case 'reset':
      return proposal.mode === 'hard' ? 'high' : 'medium';
    case 'plan':
      return (proposal.steps ?? []).some((step) => step.operationType === 'discard' || (step.operationType === 'reset' && step.mode === 'hard'))
        ? 'high'
        : 'medium';
    case 'merge':
      return 'low';
    default:
      return 'medium';
  }
}

const RISK_ORDER: Record<RiskLevel, number> = { high: 0, medium: 1, low: 2 };

/** Pending proposals without simulated ones, riskiest first; equal risks keep their order. */
export function inboxProposals<T extends ProposalBody & { simulated?: boolean }>(proposals: readonly T[]): Array<{ proposal: T; risk: RiskLevel }> {
  return proposals
    .filter((proposal) => proposal.simulated !== true)
    .map((proposal, index) => ({ proposal, risk: proposalRisk(proposal), index }))
    .sort((a, b) => RISK_ORDER[a.risk] - RISK_ORDER[b.risk] || a.index - b.index)
    .map(({ proposal, risk }) => ({ proposal, risk }));
}

export const AI_COMMITS_SHOWN = 8;

export function machineCommits<T extends { isWip: boolean; isAiAuthored: boolean }>(entries: readonly T[]): { shown: T[]; more: number } {
  const all = entries.filter((entry) => !entry.isWip && entry.isAiAuthored);
  return { shown: all.slice(0, AI_COMMITS_SHOWN), more: Math.max(0, all.length - AI_COMMITS_SHOWN) };
}

export function stateLabel(state: unknown, draft: unknown): string {
  switch (Number(state)) {
    case 1:
      return draft === true ? 'Draft' : 'Open';
    case 2:
      return 'Draft';
    case 3:
      return 'Merged';
    case 4:
      return 'Closed';
    default:
      return 'Unknown';
  }
}

const CHECK_LABELS = ['Unknown', 'Queued', 'Running', 'Passed', 'Failed', 'Cancelled'];

export const checkStateLabel = (state: unknown) =>
  CHECK_LABELS[typeof state === 'number' && Number.isInteger(state) && state >= 0 && state < CHECK_LABELS.length ? state : 0];

/** A forge-supplied link the page may hand to the opener: http and https only. */
export function openableLink(url: unknown): string | undefined {
  if (typeof url !== 'string' || !url.trim()) return undefined;
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : undefined;
  } catch {
    return undefined;
  }
}
