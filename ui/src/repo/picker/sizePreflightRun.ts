// One run of the clone form's remote size check. The forge token is revealed only after the trust
// settings allow the request, is dropped from the credentials store as soon as the headers are
// built, and never appears in a result, a message or the console.
import type { ForgeAccount } from '../../session/credentials/forgeAccounts';
import { fetchForgeRepoMetadata, forgeAuthHeaders, forgeRepoSizeBytes, formatByteSize, type ForgeRepoTarget } from '../../security';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import type { TrustSettings } from '../../security';
import { sizeMessage, sizeRecommendation, type Recommendation } from './cloneModel';

export const PREFLIGHT_TIMEOUT_MS = 8000;
export const EMPTY_TOKEN_MESSAGE = 'The saved forge account did not return a usable token.';
export const TIMED_OUT_MESSAGE = 'Remote size preflight timed out. Clone can still continue, and Large repository mode is still available.';

export interface PreflightResult {
  providerName: string;
  repoPath: string;
  sizeBytes?: number;
  sizeLabel?: string;
  recommendation: Recommendation;
  message: string;
}

export type PreflightState =
  | { status: 'idle' }
  | { status: 'loading' }
  | { status: 'success'; result: PreflightResult }
  | { status: 'error'; message: string }
  | { status: 'unavailable'; reason: string };

/** Why the page cannot make this request the way the trust settings ask, if it cannot. */
export function trustBlocksPreflight(trust: TrustSettings, target: ForgeRepoTarget): string | undefined {
  const url = new URL(target.apiUrl);
  const port = url.port ? Number(url.port) : 443;
  const pinned = trust.pinnedCerts.find((pin) => pin.host === url.hostname && pin.port === port);
  if (pinned) return `The trust settings pin the certificate of ${url.hostname}, and this window cannot check a pinned certificate, so nothing was sent.`;
  if (!trust.useSystemCa) return 'The trust settings turn off the system certificate store, and this window cannot honour that, so nothing was sent.';
  return undefined;
}

export interface PreflightDeps {
  account: ForgeAccount;
  target: ForgeRepoTarget;
  readTrust(): Promise<TrustSettings>;
  reveal(credentialId: string): Promise<string>;
  clearSecret(): void;
  fetcher: typeof fetch;
  timeoutMs?: number;
}

export async function runSizePreflight({
  account,
  target,
  readTrust,
  reveal,
  clearSecret,
  fetcher,
  timeoutMs = PREFLIGHT_TIMEOUT_MS,
}: PreflightDeps): Promise<PreflightState> {
  let trust: TrustSettings;
  try {
    trust = await readTrust();
  } catch (error) {
    return { status: 'unavailable', reason: `The trust settings could not be read, so nothing was sent. ${cleanErrorMessage(error)}` };
  }
  const blocked = trustBlocksPreflight(trust, target);
  if (blocked) return { status: 'unavailable', reason: blocked };
  try {
    let headers: Record<string, string>;
    try {
      const token = (await reveal(account.credential.id)).trim();
      if (!token) throw new Error(EMPTY_TOKEN_MESSAGE);
      headers = forgeAuthHeaders(account.providerId, account.username, token);
    } finally {
      clearSecret();
    }
    const { response, json } = await fetchForgeRepoMetadata(fetcher, target, { headers }, timeoutMs);
    if (!response.ok) throw new Error(`${target.providerName} returned ${response.status} ${response.statusText || 'Error'}.`);
    const sizeBytes = forgeRepoSizeBytes(account.providerId, json);
    const recommendation = sizeRecommendation(sizeBytes);
    const sizeLabel = sizeBytes === undefined ? undefined : formatByteSize(sizeBytes);
    return {
      status: 'success',
      result: {
        providerName: target.providerName,
        repoPath: target.repoPath,
        ...(sizeBytes === undefined ? {} : { sizeBytes, sizeLabel }),
        recommendation,
        message: sizeMessage(recommendation, target.providerName, sizeLabel),
      },
    };
  } catch (error) {
    if (typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError')
      return { status: 'error', message: TIMED_OUT_MESSAGE };
    return { status: 'error', message: `Could not estimate remote size. ${cleanErrorMessage(error)} Clone can still continue.` };
  }
}
