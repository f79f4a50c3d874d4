// Where the held rows sit in the list's scroll extent. Unfiltered, the extent stands for the whole
// listing with the held window at its place in it; a filtered list is only what it holds.
import { windowStart, type HistoryEntry } from '../../session/history/historyEntries';

export interface ListPlacement {
  /** Listing rows placed above and below the held ones, not held. */
  leadingRows: number;
  trailingRows: number;
  /** The uncommitted-changes row the list holds over the commits (0 or 1). */
  wipRows: number;
  /** Every row the list's extent counts. */
  listedRows: number;
}

export function listPlacement(entries: HistoryEntry[], visible: readonly HistoryEntry[], filtering: boolean, listingSize: number | null): ListPlacement {
  const leadingRows = filtering ? 0 : windowStart(entries);
  const wipRows = visible[0]?.isWip ? 1 : 0;
  const heldReal = visible.length - wipRows;
  const trailingRows = !filtering && listingSize !== null ? Math.max(0, listingSize - leadingRows - heldReal) : 0;
  return { leadingRows, trailingRows, wipRows, listedRows: leadingRows + visible.length + trailingRows };
}

/** The listing position a row of the extent stands for: above the window no uncommitted row stands; below it, the rows count it. */
export const listingPositionOfRow = (row: number, placement: Pick<ListPlacement, 'leadingRows' | 'wipRows'>) =>
  row < placement.leadingRows ? row : row - placement.wipRows;
