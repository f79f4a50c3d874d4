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

/** The details pane's floor beside the history, and the least it yields to in a narrow stage. */
export const INSPECTOR_FLOOR = 300;
export const INSPECTOR_LEAST = 200;
/** The handle between the history area and the open right dock. */
const DOCK_HANDLE = 4;

/**
 * How a code stage `stageWidth` wide shares its width so the history keeps `historyLeast` beside
 * the details pane (at its floor) and the open right dock: the dock yields down to its least
 * width, then folds to its rail, as an auto-collapse folds it. Once the person opens it again, the
 * details pane steps aside for it instead, until the next selection folds the dock back. The
 * bottom dock takes no width; with the uncommitted changes selected there is no details pane and
 * the dock never folds.
 */
export function fitStagePanes(
  stageWidth: number,
  historyLeast: number,
  dock: { right: boolean; width: number; open: boolean },
  inspectorShown: boolean,
  reopened: boolean,
): { dockWidth: number; foldDock: boolean; hideInspector: boolean } {
  const wanted = Math.max(COLLAPSED_PANEL, dock.width);
  if (!(stageWidth > 0) || !dock.right || !dock.open) return { dockWidth: wanted, foldDock: false, hideInspector: false };
  const yielded = (details: boolean) => Math.min(wanted, Math.max(RIGHT_DOCK.min, stageWidth - DOCK_HANDLE - historyLeast - (details ? INSPECTOR_FLOOR : 0)));
  if (!inspectorShown || stageWidth - DOCK_HANDLE - historyLeast - INSPECTOR_FLOOR >= Math.min(wanted, RIGHT_DOCK.min))
    return { dockWidth: yielded(inspectorShown), foldDock: false, hideInspector: false };
  if (reopened) return { dockWidth: yielded(false), foldDock: false, hideInspector: true };
  return { dockWidth: COLLAPSED_PANEL, foldDock: true, hideInspector: false };
}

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
