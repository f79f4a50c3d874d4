// What the code mode's stage shows and how its commit panel docks. Pure functions.
import { WIP_NODE_ID } from '../session/history/historyEntries';
import type { ConflictEntry } from '../session/mergeWorkspace/conflictModel';
import { normalizeRepoPathKey } from '../shared/repoPaths/pathKey';

export const RIGHT_DOCK = { min: 320, max: 600 } as const;
export const BOTTOM_DOCK = { min: 320, max: 480 } as const;
export const COLLAPSED_PANEL = 72;
export const CONFLICT_PROBE_PATH = '__ostrel_conflict_workspace_probe__';

export type StageView = 'restoring' | 'workspace' | 'welcome';

export function stageView(tabPath: string | null | undefined, repoPath: string | null, repoId: string | null, lastError: string | null): StageView {
  if (tabPath && normalizeRepoPathKey(tabPath) !== normalizeRepoPathKey(repoPath ?? '') && !lastError) return 'restoring';
  return repoId ? 'workspace' : 'welcome';
}

/** Collapsed while a real commit is selected, unless the user opened it again. */
export const isCommitPanelCollapsed = (autoCollapse: boolean, selectedCommitId: string | null, reopened: boolean) =>
  autoCollapse && selectedCommitId !== null && selectedCommitId !== WIP_NODE_ID && !reopened;

const clamp = (value: number, range: { min: number; max: number }) => Math.min(range.max, Math.max(range.min, value));

/** Dragging the right dock's handle left widens the panel. */
export const dragRightDock = (startWidth: number, startX: number, x: number) => clamp(startWidth + (startX - x), RIGHT_DOCK);
/** Dragging the bottom dock's handle up heightens the panel. */
export const dragBottomDock = (startHeight: number, startY: number, y: number) => clamp(startHeight + (startY - y), BOTTOM_DOCK);

export const unresolvedCount = (conflicts: readonly ConflictEntry[]) => conflicts.filter((conflict) => conflict.resolution === null).length;

/** A tab named after the repository's last path segment. */
export const tabNameForPath = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? 'Repository';

export interface StudioReview {
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
}

/**
 * The file the Commit Studio reviews: the active diff with its sides, else the status selection
 * (its index side when the staged row is selected).
 */
export function studioReview(
  activeDiff: StudioReview | null,
  selectedPath: string | null,
  selectedStaged: boolean | null | undefined,
  indexRevision: string,
): StudioReview | null {
  if (activeDiff) return activeDiff;
  if (!selectedPath) return null;
  return { path: selectedPath, oldSha: null, newSha: selectedStaged ? indexRevision : null };
}
