// Discarding unstaged working-tree changes: tracked files are restored, untracked ones deleted.
// The paths leave the change list at once and again after the refresh, so a refresh that raced
// the discard cannot bring them back. Discarding everything reads the status again after each
// round: a file written after the list was taken is discarded too, or named in the error.
import { callCommand } from '../../bridge/bridge';
import type { ChangeRecord } from './changeRecords';
import { optimisticallyRemoveStatusPathsForRepo, waitForStatusPathsToDisappearForRepo } from './statusStore';

export const UNSTAGED_DISCARDED_MESSAGE = 'Unstaged changes discarded safely.';
/** Rounds of discarding before what is still changed is reported instead. */
export const DISCARD_ALL_ROUNDS = 3;

export function notDiscardedText(paths: string[]): string {
  const shown = paths.slice(0, 5).join(', ');
  const more = paths.length > 5 ? ` and ${paths.length - 5} more` : '';
  return `These changes kept coming back and were not discarded: ${shown}${more}`;
}

type StatusEntry = Pick<ChangeRecord, 'path' | 'change' | 'staged' | 'tracked'>;

export function isUntrackedChange(entry: StatusEntry): boolean {
  return entry.tracked === false || (!entry.staged && entry.tracked === undefined && entry.change === 1);
}

/** Tracked and untracked paths of the entries, each path once. */
export function splitDiscardPaths(entries: StatusEntry[]): { tracked: string[]; untracked: string[] } {
  const tracked = new Set<string>();
  const untracked = new Set<string>();
  for (const entry of entries) (isUntrackedChange(entry) ? untracked : tracked).add(entry.path);
  return { tracked: [...tracked], untracked: [...untracked] };
}

export interface DiscardInput {
  repoId: string;
  targetChanges: StatusEntry[];
  activeDiff?: { path: string; oldSha?: string | null; newSha?: string | null } | null;
  closeDiff?: () => void;
  refreshStatus: () => Promise<unknown>;
  emitTreeRefresh?: () => void;
  /** For discarding everything: the unstaged changes there are now, read afresh. */
  readUnstaged?: () => Promise<StatusEntry[]>;
}

export interface DiscardDependencies {
  call?: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  removePaths?: typeof optimisticallyRemoveStatusPathsForRepo;
  waitForPaths?: typeof waitForStatusPathsToDisappearForRepo;
}

export async function discardWorkingTreeChanges(input: DiscardInput, dependencies: DiscardDependencies = {}): Promise<void> {
  const call = dependencies.call ?? callCommand;
  const removePaths = dependencies.removePaths ?? optimisticallyRemoveStatusPathsForRepo;
  const waitForPaths = dependencies.waitForPaths ?? waitForStatusPathsToDisappearForRepo;
  const { repoId, targetChanges } = input;
  if (targetChanges.length === 0) return;
  const discarded = new Set<string>();
  let entries = targetChanges;
  for (let round = 0; entries.length > 0; round += 1) {
    const { tracked, untracked } = splitDiscardPaths(entries);
    if (round === DISCARD_ALL_ROUNDS) throw new Error(notDiscardedText([...tracked, ...untracked]));
    if (tracked.length > 0) await call('rpc_git_restore_paths', { repoId, paths: tracked, staged: false, worktree: true });
    if (untracked.length > 0) await call('rpc_repo_delete_paths', { repoId, paths: untracked, recursive: true });
    for (const path of [...tracked, ...untracked]) discarded.add(path);
    entries = input.readUnstaged ? (await input.readUnstaged()).filter((entry) => !entry.staged) : [];
  }
  const paths = [...discarded];
  if (paths.length > 0) {
    input.emitTreeRefresh?.();
    removePaths(repoId, paths, { preserveStaged: true });
  }
  const diff = input.activeDiff;
  if (diff && !diff.oldSha && !diff.newSha && paths.includes(diff.path)) input.closeDiff?.();
  await waitForPaths(repoId, paths, { preserveStaged: true, maxAttempts: 6, delayMs: 75 });
  await input.refreshStatus();
  removePaths(repoId, paths, { preserveStaged: true });
}
