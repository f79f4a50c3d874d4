// Values the remote menu derives for its remote: the fetch and push URLs from the repository
// store, the local branches that track it, and a URL fit to show.
import type { BranchDetail } from '../../session/refs/referenceRecords';
import type { RemoteConfig } from '../../session/refs/sidebarModel';

export interface RemoteUrls {
  current: string;
  push: string;
}

export function remoteUrls(remotes: readonly RemoteConfig[], name: string, fallback: string | undefined): RemoteUrls {
  const remote = remotes.find((entry) => entry.name === name);
  return { current: remote?.urls[0] || fallback || '', push: remote?.urls[1] || '' };
}

/** "No local branches" (given), one short name, or the first name and " +" the others' count. */
export function trackingText(localDetails: readonly BranchDetail[], remoteName: string, none: string): string {
  const prefix = `refs/remotes/${remoteName}/`;
  const tracking = localDetails.filter((detail) => detail.upstream?.startsWith(prefix));
  if (tracking.length === 0) return none;
  if (tracking.length === 1) return tracking[0].shortName;
  return `${tracking[0].shortName} +${tracking.length - 1}`;
}

/**
 * A remote URL without its user-info, for pills, hover texts, dialog details and notices: a
 * password or token written into the URL is never shown. scp-like addresses ("git@host:path")
 * keep their user name, which is not a secret.
 */
export function displayRemoteUrl(url: string): string {
  const match = /^([a-z][a-z0-9+.-]*:\/\/)([^/?#]*@)(.*)$/i.exec(url);
  return match ? `${match[1]}${match[3]}` : url;
}

export type UrlInput = { url: string } | { error: 'empty' | 'dash' };

/** A typed remote URL, trimmed; one starting with a dash would read as a Git option, so it is refused. */
export function remoteUrlInput(value: string | undefined, required: boolean): UrlInput {
  const url = (value ?? '').trim();
  if (!url && required) return { error: 'empty' };
  if (url.startsWith('-')) return { error: 'dash' };
  return { url };
}

export type BindingTone = 'loading' | 'success' | 'error';

export const BINDING_TONE_CLASS: Record<BindingTone, string> = {
  success: 'text-[var(--color-success)]',
  error: 'text-danger',
  loading: 'text-text-muted',
};
