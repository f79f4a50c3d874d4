// Conflict entries, their signature, and the stored view of each repository's conflict workspace.
import { readStored, writeStored } from '../../shared/storage';

export interface Revision {
  author: string;
  date: number;
  hash: string;
  message: string;
  content: string;
}

export type Resolution = 'ours' | 'theirs' | 'manual' | null;

export interface ConflictEntry {
  path: string;
  status: 'conflict';
  resolution: Resolution;
  /** What the last manual resolution wrote to the file, while that is the resolution. */
  written?: string;
  base: Revision;
  ours: Revision;
  theirs: Revision;
}

export interface StatusConflict {
  path: string;
  conflicted?: boolean;
  change?: number;
  staged?: boolean;
  additions?: number;
  deletions?: number;
}

export type ConflictOperation = 'merge' | 'cherry-pick' | 'revert' | 'rebase' | 'none';
export type ViewMode = 'dashboard' | 'lens';

export const WORKSPACE_STORAGE_KEY = 'ostrel-merge-workspace';

export const emptyRevision = (): Revision => ({ author: '', date: 0, hash: '', message: '', content: '' });

export function readRevision(raw: unknown): Revision | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    author: text(record.author),
    date: typeof record.timestamp === 'number' ? record.timestamp * 1000 : 0,
    hash: text(record.hash),
    message: text(record.message),
    content: text(record.content),
  };
}

export function readOperation(value: unknown): ConflictOperation {
  return value === 'merge' || value === 'cherry-pick' || value === 'revert' || value === 'rebase' ? value : 'none';
}

export function operationWord(operation: ConflictOperation): string {
  return operation === 'none' ? 'conflict' : operation;
}

export function hasConflictMarkers(text: string): boolean {
  return text
    .replace(/\r\n/g, '\n')
    .split('\n')
    .some((line) => /^(<{7}|={7}|>{7})(\s|$)/.test(line));
}

export function conflictSignature(repoId: string, entries: StatusConflict[]): string {
  const texts = entries
    .filter((entry) => entry.conflicted)
    .map((entry) => [entry.path, entry.change ?? -1, entry.staged ? 1 : 0, entry.additions ?? 0, entry.deletions ?? 0].join('|'))
    .sort();
  return [repoId, ...texts].join('\u0000');
}

/** Listed paths first, with earlier resolutions and revisions; earlier entries no longer listed
 * stay after them and count as resolved. */
export function mergeEntries(previous: ConflictEntry[], listed: Array<{ path: string; base?: Revision; ours?: Revision; theirs?: Revision }>): ConflictEntry[] {
  const before = new Map(previous.map((entry) => [entry.path, entry]));
  const listedPaths = new Set(listed.map((entry) => entry.path));
  const current: ConflictEntry[] = listed.map((entry) => {
    const old = before.get(entry.path);
    return {
      path: entry.path,
      status: 'conflict',
      resolution: old?.resolution ?? null,
      ...(old?.written !== undefined ? { written: old.written } : {}),
      base: entry.base ?? old?.base ?? emptyRevision(),
      ours: entry.ours ?? old?.ours ?? emptyRevision(),
      theirs: entry.theirs ?? old?.theirs ?? emptyRevision(),
    };
  });
  const gone = previous.filter((entry) => !listedPaths.has(entry.path)).map((entry) => ({ ...entry, resolution: entry.resolution ?? 'manual' }));
  return [...current, ...gone];
}

interface StoredWorkspace {
  viewMode?: ViewMode;
  selectedConflictPath?: string;
}

function readRecord(): Record<string, StoredWorkspace> {
  try {
    const parsed = JSON.parse(readStored(WORKSPACE_STORAGE_KEY) ?? 'null') as { version?: unknown; workspaces?: unknown } | null;
    if (parsed?.version !== 1 || typeof parsed.workspaces !== 'object' || parsed.workspaces === null) return {};
    return parsed.workspaces as Record<string, StoredWorkspace>;
  } catch {
    return {};
  }
}

export function readStoredWorkspace(repoId: string): StoredWorkspace {
  const entry = readRecord()[repoId];
  return {
    viewMode: entry?.viewMode === 'lens' || entry?.viewMode === 'dashboard' ? entry.viewMode : undefined,
    selectedConflictPath: typeof entry?.selectedConflictPath === 'string' ? entry.selectedConflictPath : undefined,
  };
}

export function writeStoredWorkspace(repoId: string, entry: StoredWorkspace): void {
  writeStored(WORKSPACE_STORAGE_KEY, JSON.stringify({ version: 1, workspaces: { ...readRecord(), [repoId]: entry } }));
}
