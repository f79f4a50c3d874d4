// What the file menu and the tree know about a path from the status store: its dot colour, its
// menu status, and the flags that decide which menu items apply.
import type { ChangeRecord } from '../../session/status/changeRecords';

export type DotTone = 'both' | 'added' | 'modified' | 'other';

export function statusDot(entries: readonly ChangeRecord[] | undefined): DotTone | undefined {
  if (!entries?.length) return undefined;
  const unstaged = entries.find((entry) => !entry.staged);
  const staged = entries.find((entry) => entry.staged);
  if (unstaged && staged) return 'both';
  const entry = unstaged ?? staged!;
  return entry.change === 2 ? 'modified' : entry.change === 1 ? 'added' : 'other';
}

export function menuStatus(entries: readonly ChangeRecord[] | undefined): string | undefined {
  if (!entries?.length) return undefined;
  if (entries.some((entry) => entry.staged)) return 'staged';
  const entry = entries.find((candidate) => !candidate.staged)!;
  if (entry.change === 1) return entry.tracked === false ? 'untracked' : 'added';
  if (entry.change === 2) return 'modified';
  if (entry.change === 3) return 'deleted';
  return 'unstaged';
}

export interface FileTargetFlags {
  hasStaged: boolean;
  hasUnstaged: boolean;
  untracked: boolean;
  deleted: boolean;
  entry: ChangeRecord | undefined;
}

export function fileTargetFlags(entries: readonly ChangeRecord[] | undefined, status: string | undefined): FileTargetFlags {
  const list = entries ?? [];
  const unstaged = list.find((entry) => !entry.staged);
  const staged = list.find((entry) => entry.staged);
  return {
    hasStaged: list.length ? !!staged : status === 'staged',
    hasUnstaged: list.length ? !!unstaged : !!status && status !== 'staged',
    untracked: status === 'untracked' || unstaged?.tracked === false,
    deleted: status === 'deleted' || unstaged?.change === 3,
    entry: status === 'staged' ? (staged ?? unstaged ?? list[0]) : (unstaged ?? list[0]),
  };
}

/** The changed paths a folder action covers: the folder itself and every path under it. */
export function pathsUnder(folder: string, changedPaths: Iterable<string>): string[] {
  const base = folder.replace(/\/+$/, '');
  const found = [...changedPaths].filter((path) => path === base || path.startsWith(`${base}/`));
  return found.length ? [...new Set(found)] : [base];
}

/** Every status entry of the paths under a folder: a folder has none of its own. */
export function entriesUnder(folder: string, changesByPath: ReadonlyMap<string, readonly ChangeRecord[]>): ChangeRecord[] {
  const base = folder.replace(/\/+$/, '');
  const found: ChangeRecord[] = [];
  for (const [path, entries] of changesByPath) if (path === base || path.startsWith(`${base}/`)) found.push(...entries);
  return found;
}
