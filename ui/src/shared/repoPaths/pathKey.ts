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

const ABSOLUTE_PATH = /^(?:[A-Za-z]:[\\/]|\\\\|\/)/;

export const isAbsoluteRepoPath = (path: string) => ABSOLUTE_PATH.test(path.trim());

/** A path under a base, written with the base's separator; an absolute second part stands alone. */
export function joinRepoPath(base: string, relative: string): string {
  const left = base.trim();
  const right = relative.trim();
  if (!left) return right;
  if (!right) return left;
  if (isAbsoluteRepoPath(right)) return right;
  const separator = WINDOWS_PATH.test(left) || left.includes('\\') ? '\\' : '/';
  const head = left.replace(/[\\/]/g, separator).replace(/[\\/]+$/, '');
  const tail = right.replace(/[\\/]/g, separator).replace(/^[\\/]+/, '');
  return `${head}${separator}${tail}`;
}
