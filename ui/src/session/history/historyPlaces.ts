// The history store's decisions about places in a listing, as plain functions: where a jump
// lands, which page a place asks for, whether more follows a placed page, how deep a relisting
// reads, and what of the selection goes with the uncommitted entry.
import {
  HISTORY_ENTRY_LIMIT,
  PAGE_AT_END,
  pageAtCommit,
  pageAtPosition,
  pageAtTime,
  WIP_NODE_ID,
  windowStart,
  type HistoryEntry,
  type WindowUpdate,
} from './historyEntries';
import { HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE, type HistoryData, type JumpTarget } from './historyState';

/** A page size asked for, within one entry and the core's largest page. */
export const clampPageLimit = (limit: number) => Math.min(HISTORY_RELIST_PAGE_SIZE, Math.max(1, limit));

/** How many entries a relisting reads again: as deep as shown, at least a page, at most the limit. */
export const relistDepth = (shown: number) => Math.min(HISTORY_ENTRY_LIMIT, Math.max(HISTORY_PAGE_SIZE, shown));

/** The size a page tells when it ends the listing (shorter than asked, or the last one). */
export function sizeAtEnd(page: HistoryEntry[]): Pick<Partial<HistoryData>, 'listingSize'> {
  const end = page.at(-1)?.position;
  return end === undefined ? {} : { listingSize: end + 1 };
}

/** The token of the page a jump reads at its target's place. */
export function jumpToken(target: JumpTarget): string {
  if ('commitId' in target) return pageAtCommit(target.commitId);
  if ('time' in target) return pageAtTime(target.time);
  return target.edge === 'end' ? PAGE_AT_END : pageAtPosition(0);
}

/**
 * The entry a jump lands on within the real entries, if they hold it. A page the core read at
 * the target's place holds it: the first entry made at or before the time, else the listing's last.
 */
export function jumpLanding(real: HistoryEntry[], target: JumpTarget, atEnd: boolean, readAtPlace = false): HistoryEntry | undefined {
  if ('commitId' in target) return real.find((entry) => entry.id === target.commitId);
  if ('time' in target) {
    const found = real.find((entry) => entry.timestamp <= target.time * 1000);
    if (readAtPlace) return found ?? real.at(-1);
    // Held only when the window shows where the listing passes the time (or reaches its end).
    if (found && (found !== real[0] || windowStart(real) === 0)) return found;
    return atEnd && real.length > 0 ? real[real.length - 1] : undefined;
  }
  if (target.edge === 'start') return windowStart(real) === 0 ? real[0] : undefined;
  return atEnd ? real[real.length - 1] : undefined;
}

/** Whether the window holds what paging on through (a commit, a time in milliseconds, the end) is for. */
export function reachedTarget(real: HistoryEntry[], hasMore: boolean, target: { commitId?: string; time?: number }): boolean {
  if (target.commitId) return real.some((entry) => entry.id === target.commitId);
  if (target.time !== undefined) return real.length > 0 && real[real.length - 1].timestamp <= target.time;
  return !hasMore;
}

/**
 * The start of the page a scroll to a place asks for (pages at whole multiples of their size, so
 * the same place asks for the same page), or null when nothing need be read: the window holds the
 * place, or holds that page's start and the listing ends before the place.
 */
export function placeToRead(position: number, real: HistoryEntry[], hasMore: boolean, pageSize = HISTORY_RELIST_PAGE_SIZE): number | null {
  const start = windowStart(real);
  const holds = (place: number) => place >= start && place < start + real.length;
  if (position < 0 || holds(position)) return null;
  const from = Math.floor(position / pageSize) * pageSize;
  return holds(from) && !hasMore ? null : from;
}

/**
 * Whether more of the listing follows the window once a page read at a place was placed in it:
 * when the page is the window's tail, as the page tells; else as the window told before, or yes
 * when placing it dropped the window's bottom.
 */
export function moreAfterPlaced(placed: WindowUpdate & { joined: boolean }, page: HistoryEntry[], pageEnds: boolean, hadMore: boolean): boolean {
  const tailIsPage = !placed.joined || placed.entries.at(-1) === page.at(-1);
  return tailIsPage ? !pageEnds && !!page.at(-1)?.pageToken : hadMore || placed.droppedBottom;
}

type Choices = Pick<HistoryData, 'selectedCommitId' | 'selectedCommitIds' | 'compareBaseCommitId'>;

/** The selection and comparison without the uncommitted entry, once the list no longer shows it. */
export function choicesWithoutWip(choices: Choices): Partial<Choices> {
  const update: Partial<Choices> = {};
  if (choices.selectedCommitId === WIP_NODE_ID) update.selectedCommitId = null;
  if (choices.compareBaseCommitId === WIP_NODE_ID) update.compareBaseCommitId = null;
  if (choices.selectedCommitIds.includes(WIP_NODE_ID)) update.selectedCommitIds = choices.selectedCommitIds.filter((id) => id !== WIP_NODE_ID);
  return update;
}

/** Whether the list shows the uncommitted entry. */
export const showsWip = (entries: HistoryEntry[]) => entries.length > 0 && entries[0].isWip;
