// The comparison form of a repository path: tabs, caches and stored records compare repositories
// by this key, so one repository spelled two ways is still one repository.

const WINDOWS_PATH = /^(?:[A-Za-z]:[\\/]|\\\\)/;

export function normalizeRepoPathKey(path: string | null | undefined): string {
  if (!path) return '';
  const trimmed = path.trim();
  if (!trimmed) return '';
  const windows = WINDOWS_PATH.test(trimmed);
  let key = trimmed.replace(/\\/g, '/');
  while (key.length > 1 && key.endsWith('/')) key = key.slice(0, -1);
  return windows ? key.toLowerCase() : key;
}
