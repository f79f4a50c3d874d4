// What the commit panel does with whole files: stage, unstage and discard, each reported as a
// notice or a working-tree recovery, never both; and which row shows the open diff.
import { INDEX_REVISION } from '../session/diff/diffRequests';
import type { ActiveDiff } from '../session/diff/activeDiffStore';
import { UNSTAGED_DISCARDED_MESSAGE, type DiscardInput } from '../session/status/discardWorkingTree';
import type { FailureInput } from '../shared/recovery/types';
import { formatMessage } from '../shared/messages';
import type { ChangeRecord } from '../session/status/changeRecords';
import { logFailure } from '../shared/notices/failures';

export const TREE_REFRESH_EVENT = 'ostrel:refreshTree';

export type MoveDirection = 'stage' | 'unstage';

export interface ChangeActionDependencies {
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  setStaged(repoId: string, paths: string[], staged: boolean): void;
  refresh(): Promise<unknown>;
  emitTreeRefresh(): void;
  success(message: string): void;
  error(message: string): void;
  failure(input: FailureInput): void;
}

const M = {
  noRepo: { id: 'commitPanel.error.noRepositoryActive', defaultMessage: 'No repository is active.' },
  filesStaged: { id: 'commitPanel.toast.filesStaged', defaultMessage: 'Files staged.' },
  fileStaged: { id: 'commitPanel.toast.fileStaged', defaultMessage: 'File staged.' },
  filesUnstaged: { id: 'commitPanel.toast.filesUnstaged', defaultMessage: 'Files unstaged.' },
  fileUnstaged: { id: 'commitPanel.toast.fileUnstaged', defaultMessage: 'File unstaged.' },
  fileDiscarded: { id: 'commitPanel.toast.unstagedFileDiscarded', defaultMessage: 'Unstaged file discarded.' },
  pathsSelected: { id: 'commitPanel.paths.selected', defaultMessage: '{count} selected paths' },
  pathsUnstaged: { id: 'commitPanel.paths.unstaged', defaultMessage: '{count} unstaged paths' },
  stageSelected: { id: 'commitPanel.action.stageSelectedPaths', defaultMessage: 'Stage selected paths' },
  stageFile: { id: 'commitPanel.action.stageFile', defaultMessage: 'Stage file' },
  unstageSelected: { id: 'commitPanel.action.unstageSelectedPaths', defaultMessage: 'Unstage selected paths' },
  unstageFile: { id: 'commitPanel.action.unstageFile', defaultMessage: 'Unstage file' },
  discardFile: { id: 'commitPanel.action.discardUnstagedFile', defaultMessage: 'Discard unstaged file' },
  discardMany: { id: 'commitPanel.action.discardUnstagedChanges', defaultMessage: 'Discard unstaged changes' },
} as const;

/** Stages or unstages whole paths. The status list flips at once and again after the refresh, which may still lag. */
export async function moveChanges(direction: MoveDirection, repoId: string | null, paths: string[], deps: ChangeActionDependencies): Promise<boolean> {
  if (!repoId) {
    deps.error(formatMessage(M.noRepo));
    return false;
  }
  if (paths.length === 0) return false;
  const staged = direction === 'stage';
  const many = paths.length > 1;
  try {
    await deps.call(staged ? 'rpc_stage' : 'rpc_unstage', { repoId, paths });
  } catch (error) {
    deps.failure({
      action: direction,
      error,
      targetRef: many ? formatMessage(M.pathsSelected, { count: paths.length }) : paths[0],
      targetSummary: formatMessage(staged ? (many ? M.stageSelected : M.stageFile) : many ? M.unstageSelected : M.unstageFile),
    });
    return false;
  }
  deps.setStaged(repoId, paths, staged);
  await deps.refresh().catch(logFailure('Refreshing the status after staging failed'));
  deps.setStaged(repoId, paths, staged);
  deps.emitTreeRefresh();
  deps.success(formatMessage(staged ? (many ? M.filesStaged : M.fileStaged) : many ? M.filesUnstaged : M.fileUnstaged));
  return true;
}

export interface DiscardDependencies extends ChangeActionDependencies {
  discard(input: DiscardInput): Promise<void>;
  activeDiff: ActiveDiff | null;
  closeDiff(): void;
}

/** Discards unstaged changes (the caller has confirmed). Staged rows are never passed on. */
export async function discardChanges(repoId: string | null, changes: ChangeRecord[], deps: DiscardDependencies): Promise<boolean> {
  if (!repoId) {
    deps.error(formatMessage(M.noRepo));
    return false;
  }
  const targets = changes.filter((change) => !change.staged);
  if (targets.length === 0) return false;
  const many = targets.length > 1;
  try {
    await deps.discard({
      repoId,
      targetChanges: targets,
      activeDiff: deps.activeDiff,
      closeDiff: deps.closeDiff,
      refreshStatus: deps.refresh,
      emitTreeRefresh: deps.emitTreeRefresh,
    });
  } catch (error) {
    deps.failure({
      action: 'discard',
      error,
      targetRef: many ? formatMessage(M.pathsUnstaged, { count: targets.length }) : targets[0].path,
      targetSummary: formatMessage(many ? M.discardMany : M.discardFile),
    });
    return false;
  }
  deps.success(many ? UNSTAGED_DISCARDED_MESSAGE : formatMessage(M.fileDiscarded));
  return true;
}

export interface RowSide {
  path: string;
  staged: boolean;
}

/**
 * The row showing the open diff: the staged row when the diff's new side is the index, the
 * unstaged row when the diff has no sides. With no diff of this path open, the status selection.
 */
export function isActiveRow(row: RowSide, activeDiff: ActiveDiff | null, selectedPath: string | null, selectedStaged: boolean | null): boolean {
  if (activeDiff && activeDiff.path === row.path) {
    if (row.staged) return activeDiff.newSha === INDEX_REVISION;
    return !activeDiff.oldSha && !activeDiff.newSha;
  }
  return row.path === selectedPath && (selectedStaged === null || selectedStaged === row.staged);
}

export type ChangeLetter = { letter: 'A' | 'M' | 'D' | 'R'; tone: 'success' | 'warning' | 'danger' | 'accent' };

export function changeLetter(change: number): ChangeLetter {
  if (change === 1) return { letter: 'A', tone: 'success' };
  if (change === 3) return { letter: 'D', tone: 'danger' };
  if (change === 4) return { letter: 'R', tone: 'accent' };
  return { letter: 'M', tone: 'warning' };
}

export const isDetachedHead = (head: string | null | undefined) => !!head && !head.startsWith('refs/heads/');
