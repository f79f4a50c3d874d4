// What the add-submodule dialog derives from its two fields: the normalised path, the name, the
// preview of transport and host, and the checks run before anything is sent.

export function normalizeSubmodulePath(raw: string): string {
  return raw
    .trim()
    .replace(/\\/g, '/')
    .replace(/^\/+|\/+$/g, '');
}

export function submoduleName(path: string, url: string): string {
  if (path) return path.split('/').filter(Boolean).pop() ?? 'submodule';
  const last = url.split(/[/:]/).filter(Boolean).pop() ?? '';
  const name = last.replace(/\.git$/i, '');
  return name || 'submodule';
}

export interface TransportPreview {
  transport: string;
  host: string;
}

export function transportPreview(url: string): TransportPreview {
  if (!url) return { transport: 'Pending', host: 'Pending' };
  if (url.startsWith('git@')) {
    const colon = url.indexOf(':');
    const host = colon > 4 ? url.slice(4, colon) : '';
    return { transport: 'SSH', host: host || 'SSH host' };
  }
  try {
    const parsed = new URL(url);
    return { transport: parsed.protocol.replace(/:$/, '').toUpperCase(), host: parsed.host };
  } catch {
    return { transport: 'Git', host: 'Custom host' };
  }
}

export const isDuplicateSubmodulePath = (path: string, existing: readonly { path: string }[]) =>
  !!path && existing.some((item) => normalizeSubmodulePath(item.path).toLowerCase() === path.toLowerCase());

export const UNSAFE_SUBMODULE_PATH_MESSAGE = 'The submodule path must stay inside the repository: ".." and ".git" segments are not allowed.';
export const DASH_URL_MESSAGE = 'The repository URL must not start with "-".';

/** A path whose ".." or ".git" segment would leave the repository or write into its Git folder. */
export const hasUnsafeSegment = (path: string) => path.split('/').some((segment) => segment === '..' || segment.toLowerCase() === '.git');

export interface AddSubmoduleCheck {
  repoOpen: boolean;
  url: string;
  path: string;
  existing: readonly { path: string }[];
}

/** The first refusal of the dialog's checks, in order, or undefined when the add may run. */
export function addSubmoduleRefusal({ repoOpen, url, path, existing }: AddSubmoduleCheck): string | undefined {
  if (!repoOpen) return 'Open a repository before adding a submodule.';
  if (!url || !path) return 'Provide both the submodule URL and a relative path.';
  if (url.startsWith('-')) return DASH_URL_MESSAGE;
  if (hasUnsafeSegment(path)) return UNSAFE_SUBMODULE_PATH_MESSAGE;
  if (isDuplicateSubmodulePath(path, existing)) return `A submodule already exists at ${path}.`;
  return undefined;
}
