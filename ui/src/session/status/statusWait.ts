// Waiting, after an operation, until the application's status no longer lists some paths.
import { normalizeRelativePath, type ChangeRecord } from './changeRecords';

export interface WaitForDisappearOptions {
  preserveStaged?: boolean;
  maxAttempts?: number;
  delayMs?: number;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Whether a wanted path is still listed; with `preserveStaged` only its unstaged rows count. */
export function pathsRemain(changes: ChangeRecord[], wanted: Set<string>, preserveStaged: boolean): boolean {
  return changes.some((record) => wanted.has(record.path) && (!preserveStaged || !record.staged));
}

export async function waitForPathsToDisappear(
  fetchChanges: (repoId: string) => Promise<ChangeRecord[]>,
  repoId: string,
  paths: string[],
  { preserveStaged = false, maxAttempts = 6, delayMs = 75 }: WaitForDisappearOptions = {},
): Promise<boolean> {
  const wanted = new Set(paths.map(normalizeRelativePath));
  if (wanted.size === 0) return true;
  const attempts = Math.max(1, Math.floor(maxAttempts));
  const delay = Math.max(0, delayMs);
  for (let attempt = 0; attempt < attempts; attempt++) {
    let changes: ChangeRecord[];
    try {
      changes = await fetchChanges(repoId);
    } catch {
      return false;
    }
    if (!pathsRemain(changes, wanted, preserveStaged)) return true;
    if (attempt + 1 < attempts) await pause(delay);
  }
  return false;
}
