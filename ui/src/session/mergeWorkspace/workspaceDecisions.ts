// The merge workspace's decisions: which files are in conflict, which one is selected, and where
// the selection goes once a file is resolved.
import { readRevision, type ConflictEntry, type ConflictOperation, type Revision, type StatusConflict, type ViewMode } from './conflictModel';

export type ListedConflict = { path: string; base?: Revision; ours?: Revision; theirs?: Revision };

export const clamp = (index: number, length: number) => Math.max(0, Math.min(index, Math.max(0, length - 1)));

/**
 * The conflicted files: the application's conflict state lists them with their sides; when it
 * lists none, the status message's conflicted paths (not the application's own placeholders), and
 * else the status store's.
 */
export function listedConflicts(replyConflicts: unknown, conflicted: StatusConflict[], statusConflicts: () => StatusConflict[]): ListedConflict[] {
  let listed: ListedConflict[] = (Array.isArray(replyConflicts) ? replyConflicts : [])
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null && typeof entry.path === 'string')
    .map((entry) => ({ path: entry.path as string, base: readRevision(entry.base), ours: readRevision(entry.ours), theirs: readRevision(entry.theirs) }));
  if (listed.length === 0) {
    listed = [...new Set(conflicted.map((entry) => entry.path))].filter((path) => !path.startsWith('__ostrel_conflict_')).map((path) => ({ path }));
  }
  if (listed.length === 0) {
    try {
      listed = statusConflicts()
        .filter((entry) => entry.conflicted)
        .map((entry) => ({ path: entry.path }));
    } catch {
      listed = [];
    }
  }
  return listed;
}

interface ShownWorkspace {
  conflicts: ConflictEntry[];
  selectedFileIndex: number;
  viewMode: ViewMode;
}

/**
 * The selection and view after new conflicts arrive: the selected path where it still is (the
 * stored one for a repository not shown yet), else the same place; the view stays or is restored.
 */
export function shownSelection(
  shown: ShownWorkspace | undefined,
  conflicts: ConflictEntry[],
  stored: { selectedConflictPath?: string; viewMode?: ViewMode },
): { selectedFileIndex: number; viewMode: ViewMode } {
  const selectedPath = (shown ? shown.conflicts[shown.selectedFileIndex]?.path : undefined) ?? stored.selectedConflictPath;
  const found = selectedPath ? conflicts.findIndex((entry) => entry.path === selectedPath) : -1;
  const selectedFileIndex = found >= 0 ? found : clamp(shown ? shown.selectedFileIndex : 0, conflicts.length);
  const viewMode: ViewMode = shown ? shown.viewMode : (stored.viewMode ?? 'dashboard');
  return { selectedFileIndex, viewMode };
}

/** The entries after one file is resolved, and the next unresolved file after it to select. */
export function afterResolve(
  entries: ConflictEntry[],
  selectedFileIndex: number,
  path: string,
  side: 'ours' | 'theirs' | 'manual',
  content: string | undefined,
): { conflicts: ConflictEntry[]; selected: number } {
  const conflicts = entries.map((entry) => {
    if (entry.path !== path) return entry;
    const { written: _previous, ...rest } = entry;
    return side === 'manual' ? { ...rest, resolution: side, written: content } : { ...rest, resolution: side };
  });
  const at = conflicts.findIndex((entry) => entry.path === path);
  let selected = at >= 0 ? at : selectedFileIndex;
  for (let step = 1; step <= conflicts.length; step += 1) {
    const index = (at + step) % conflicts.length;
    if (conflicts[index].resolution === null) {
      selected = index;
      break;
    }
  }
  return { conflicts, selected };
}

/** The action a failed conflict operation's recovery is opened for. */
export const conflictAction = (operation: ConflictOperation) =>
  operation === 'rebase' || operation === 'cherry-pick' || operation === 'revert' ? operation : 'merge';
