// History entries as the page keeps them, the synthetic entry for uncommitted changes, and the
// selection rules of the commit list. Pure functions, shared by the store and its tests.
import { failureParts } from '../../bridge/bridge';
import { formatMessage } from '../../shared/messages';

export const WIP_NODE_ID = 'WIP_NODE';
/** What the uncommitted entry shows as its summary and author. */
export const WIP_SUMMARY = { id: 'history.wip.summary', defaultMessage: 'Uncommitted Changes' };
export const WIP_AUTHOR = { id: 'history.wip.author', defaultMessage: 'You' };
export const HISTORY_ENTRY_LIMIT = 100_000;

export interface HistoryEntry {
  id: string;
  summary: string;
  author?: string;
  refs: string[];
  parents: string[];
  isMerge: boolean;
  /** Milliseconds. */
  timestamp: number;
  isWip: boolean;
  isAiAuthored: boolean;
  aiSignature?: string;
  /** The token that continues this entry's listing right after it (the core keeps the listing open). */
  pageToken?: string;
  /** The entry's place in its listing (0 is the newest), as its token tells. */
  position?: number;
}

const stringList = (value: unknown): string[] => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []);

export function mapHistoryRecord(raw: unknown): HistoryEntry {
  const record = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const entry: HistoryEntry = {
    id: typeof record.commit_id === 'string' ? record.commit_id : '',
    summary: typeof record.summary === 'string' ? record.summary : '',
    refs: stringList(record.refs),
    parents: stringList(record.parents),
    isMerge: record.is_merge === true,
    timestamp: typeof record.timestamp === 'number' && Number.isFinite(record.timestamp) ? record.timestamp * 1000 : 0,
    isWip: false,
    isAiAuthored: record.is_ai_authored === true,
  };
  if (typeof record.author === 'string') entry.author = record.author;
  if (typeof record.ai_signature === 'string') entry.aiSignature = record.ai_signature;
  if (typeof record.page_token === 'string' && record.page_token) {
    entry.pageToken = record.page_token;
    const position = listingPosition(record.page_token);
    if (position !== undefined) entry.position = position;
  }
  return entry;
}

/** The place in its listing of the entry a continuation token follows ("walk:<entries so far>:…"). */
export function listingPosition(token: string): number | undefined {
  const match = /^walk:(\d+):/.exec(token);
  if (!match) return undefined;
  const count = Number(match[1]);
  return Number.isSafeInteger(count) && count > 0 ? count - 1 : undefined;
}

/** Where the shown window of a listing begins: 0 at the newest entry. */
export const windowStart = (entries: HistoryEntry[]): number => realEntries(entries)[0]?.position ?? 0;

/** Page tokens that ask the core for a page at a place of the listing, not after an entry. */
export const pageAtPosition = (position: number) => `at:${Math.max(0, Math.floor(position))}`;
export const pageAtCommit = (commitId: string) => `at:${commitId}`;
export const pageAtTime = (seconds: number) => `at:@${Math.floor(seconds)}`;
export const PAGE_AT_END = 'at:end';

export interface WindowUpdate {
  entries: HistoryEntry[];
  /** Entries dropped from the window's top (true) or bottom (false) to keep it within the limit. */
  droppedTop: boolean;
  droppedBottom: boolean;
}

/**
 * The window after a page that follows its last entry: new ids are appended, and past the limit
 * the window lets go of its oldest-shown top instead of the page it just read, so it moves on
 * down the listing rather than stopping at the limit.
 */
export function appendToWindow(real: HistoryEntry[], page: HistoryEntry[], limit = HISTORY_ENTRY_LIMIT): WindowUpdate {
  const listed = new Set<string>();
  for (const entry of real) listed.add(entry.id);
  const added = page.filter((entry) => !listed.has(entry.id));
  if (added.length === 0) return { entries: real, droppedTop: false, droppedBottom: false };
  const combined = real.concat(added);
  const over = combined.length - limit;
  return over > 0 ? { entries: combined.slice(over), droppedTop: true, droppedBottom: false } : { entries: combined, droppedTop: false, droppedBottom: false };
}

/** The window after a page that ends right above its first entry: past the limit its bottom goes. */
export function prependToWindow(real: HistoryEntry[], page: HistoryEntry[], limit = HISTORY_ENTRY_LIMIT): WindowUpdate {
  const listed = new Set<string>();
  for (const entry of real) listed.add(entry.id);
  const added = page.filter((entry) => !listed.has(entry.id));
  if (added.length === 0) return { entries: real, droppedTop: false, droppedBottom: false };
  const combined = added.concat(real);
  return combined.length > limit
    ? { entries: combined.slice(0, limit), droppedTop: false, droppedBottom: true }
    : { entries: combined, droppedTop: false, droppedBottom: false };
}

/**
 * The window after a page read at a place of the listing: joined to the window when the two touch
 * or overlap (by their places), else the page alone. Past the limit the side far from the page goes.
 */
export function placePage(real: HistoryEntry[], page: HistoryEntry[], limit = HISTORY_ENTRY_LIMIT): WindowUpdate & { joined: boolean } {
  const pageStart = page[0]?.position;
  const pageEnd = page.at(-1)?.position;
  const start = real[0]?.position ?? (real.length > 0 ? 0 : undefined);
  if (page.length === 0) return { entries: real, droppedTop: false, droppedBottom: false, joined: true };
  if (real.length === 0 || pageStart === undefined || pageEnd === undefined || start === undefined) {
    return { entries: page.slice(0, limit), droppedTop: false, droppedBottom: page.length > limit, joined: false };
  }
  const end = start + real.length - 1;
  if (pageStart > end + 1 || pageEnd < start - 1)
    return { entries: page.slice(0, limit), droppedTop: false, droppedBottom: page.length > limit, joined: false };
  const before = page.filter((entry) => (entry.position ?? 0) < start);
  const after = page.filter((entry) => (entry.position ?? 0) > end);
  let entries = before.concat(real, after);
  let droppedTop = false;
  let droppedBottom = false;
  if (entries.length > limit) {
    // Keep the page whole and as much of the window beside it as fits.
    if (after.length > 0) {
      entries = entries.slice(entries.length - limit);
      droppedTop = true;
    } else {
      entries = entries.slice(0, limit);
      droppedBottom = true;
    }
  }
  return { entries, droppedTop, droppedBottom, joined: true };
}

/** The token that continues the shown listing after its last entry, if that entry carries one. */
export function pageTokenAfter(entries: HistoryEntry[]): string | undefined {
  return realEntries(entries).at(-1)?.pageToken;
}

/** The failure of a page whose listing changed since it began: it must be listed again from the top. */
export const isListingChanged = (error: unknown): boolean => failureParts(error).reason === 'LISTING_CHANGED';

export function realEntries(entries: HistoryEntry[]): HistoryEntry[] {
  return entries.length > 0 && entries[0].isWip ? entries.slice(1) : entries;
}

/** The list with the uncommitted entry first exactly when there are changes and a real entry. */
export function withWipEntry(entries: HistoryEntry[], hasChanges: boolean, now: () => number = Date.now): HistoryEntry[] {
  const real = realEntries(entries);
  if (!hasChanges || real.length === 0) return real;
  const existing = entries[0]?.isWip ? entries[0] : undefined;
  if (existing && existing.parents[0] === real[0].id) return entries;
  const wip: HistoryEntry = {
    id: WIP_NODE_ID,
    summary: formatMessage(WIP_SUMMARY),
    author: formatMessage(WIP_AUTHOR),
    refs: [],
    parents: [real[0].id],
    isMerge: false,
    timestamp: now(),
    isWip: true,
    isAiAuthored: false,
  };
  return [wip, ...real];
}

/** Appends entries whose ids are not yet listed, keeping at most the entry limit. */
export function appendNewEntries(real: HistoryEntry[], incoming: HistoryEntry[]): HistoryEntry[] {
  const listed = new Set<string>();
  for (const entry of real) listed.add(entry.id);
  const added: HistoryEntry[] = [];
  for (const entry of incoming) {
    if (listed.has(entry.id)) continue;
    listed.add(entry.id);
    added.push(entry);
  }
  if (added.length === 0) return real;
  const combined = real.concat(added);
  return combined.length > HISTORY_ENTRY_LIMIT ? combined.slice(0, HISTORY_ENTRY_LIMIT) : combined;
}

export interface CommitSelection {
  selectedCommitId: string | null;
  selectedCommitIds: string[];
}

export const singleSelection = (id: string | null | undefined): CommitSelection =>
  id ? { selectedCommitId: id, selectedCommitIds: [id] } : { selectedCommitId: null, selectedCommitIds: [] };

export function toggleSelection(current: CommitSelection, id: string): CommitSelection {
  const members = current.selectedCommitIds.length > 0 ? [...current.selectedCommitIds] : current.selectedCommitId ? [current.selectedCommitId] : [];
  const at = members.indexOf(id);
  if (at >= 0) members.splice(at, 1);
  else members.push(id);
  return { selectedCommitId: members.length > 0 ? members[members.length - 1] : null, selectedCommitIds: members };
}

export function extendSelection(current: CommitSelection, id: string, orderedIds: string[]): CommitSelection {
  const primary = current.selectedCommitId;
  const from = primary ? orderedIds.indexOf(primary) : -1;
  const to = orderedIds.indexOf(id);
  if (!primary || primary === id || from < 0 || to < 0) return singleSelection(id);
  const range = orderedIds.slice(Math.min(from, to), Math.max(from, to) + 1).filter((member) => member !== id);
  return { selectedCommitId: id, selectedCommitIds: [...range, id] };
}

const REF_PREFIXES = ['refs/heads/', 'refs/remotes/', 'refs/tags/'];
const shortRef = (name: string) => {
  const prefix = REF_PREFIXES.find((candidate) => name.startsWith(candidate));
  return prefix ? name.slice(prefix.length) : name;
};

export function findEntryByRef(entries: HistoryEntry[], refName: string): HistoryEntry | undefined {
  const wanted = shortRef(refName);
  return entries.find((entry) => entry.refs.some((ref) => ref === refName || shortRef(ref) === wanted));
}
