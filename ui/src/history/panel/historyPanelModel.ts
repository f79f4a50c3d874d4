// What the history panel shows of the store's entries: the filter, keyboard navigation, the
// selection's memory across a filter, reference badges and the geometry of graph and list.
// Pure functions, so each rule is tested on its own.
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { branchRelationSummary } from '../../refs';
import { formatMessage, type MessageDescriptor } from '../../shared/messages';
import { WIP_NODE_ID, type HistoryEntry } from '../../session/history/historyEntries';

export const NAVIGATION_PAGE_ROWS = 12;
export const LIST_OVERSCAN_PX = 500;
export const MAX_GRAPH_COLUMN = 600;

/** Entries whose summary, author or a reference name holds the text; a literal, case-blind match. */
export function visibleEntries(entries: readonly HistoryEntry[], filter: string): HistoryEntry[] {
  const needle = filter.trim().toLowerCase();
  if (needle === '') return entries as HistoryEntry[];
  return entries.filter(
    (entry) =>
      entry.summary.toLowerCase().includes(needle) ||
      (entry.author ?? '').toLowerCase().includes(needle) ||
      entry.refs.some((ref) => ref.toLowerCase().includes(needle)),
  );
}

/** The text cut into pieces with each case-blind occurrence of the filter marked. */
export function highlightSegments(text: string, filter: string): Array<{ text: string; match: boolean }> {
  const needle = filter.trim().toLowerCase();
  if (needle === '') return [{ text, match: false }];
  const lower = text.toLowerCase();
  const pieces: Array<{ text: string; match: boolean }> = [];
  let from = 0;
  for (let at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, at + needle.length)) {
    if (at > from) pieces.push({ text: text.slice(from, at), match: false });
    pieces.push({ text: text.slice(at, at + needle.length), match: true });
    from = at + needle.length;
  }
  if (from < text.length) pieces.push({ text: text.slice(from), match: false });
  return pieces;
}

/** Next or previous match, wrapping round. */
export const stepMatch = (selectedIndex: number, count: number, step: 1 | -1) =>
  count <= 0 ? -1 : ((selectedIndex < 0 ? 0 : selectedIndex) + step + count) % count;

export type NavigationKey = 'ArrowDown' | 'ArrowUp' | 'PageDown' | 'PageUp' | 'Home' | 'End';

/** The row a navigation key moves to, clamped to the list; -1 for an empty list. */
export function navigate(key: NavigationKey, selectedIndex: number, count: number): number {
  if (count <= 0) return -1;
  const none = selectedIndex < 0;
  let next: number;
  switch (key) {
    case 'ArrowDown':
      next = none ? 0 : selectedIndex + 1;
      break;
    case 'ArrowUp':
      next = none ? count - 1 : selectedIndex - 1;
      break;
    case 'PageDown':
      next = (none ? 0 : selectedIndex) + NAVIGATION_PAGE_ROWS;
      break;
    case 'PageUp':
      next = (none ? 0 : selectedIndex) - NAVIGATION_PAGE_ROWS;
      break;
    case 'Home':
      next = 0;
      break;
    case 'End':
      next = count - 1;
      break;
  }
  return Math.max(0, Math.min(count - 1, next));
}

/**
 * Where Home or End go when the listing goes on beyond the shown window: its newest or its oldest
 * entry, read at its place. None for the other keys, while a filter narrows the rows, or when the
 * window already holds that end.
 */
export function listingEdge(key: NavigationKey, window: { hasMore: boolean; windowStart: number; filtering: boolean }): 'start' | 'end' | null {
  if (window.filtering) return null;
  if (key === 'End' && window.hasMore) return 'end';
  if (key === 'Home' && window.windowStart > 0) return 'start';
  return null;
}

export const isNavigationKey = (key: string): key is NavigationKey =>
  key === 'ArrowDown' || key === 'ArrowUp' || key === 'PageDown' || key === 'PageUp' || key === 'Home' || key === 'End';

/** The selection's memory while a filter is on; the pending target is selected once visible. */
export interface FilterMemory {
  filter: string;
  remembered: string | null;
  pendingTarget: string | null;
}

export interface FilterOutcome {
  memory: FilterMemory;
  /** A commit to select and scroll to, when the change calls for one. */
  select: string | null;
}

/**
 * Applies a new filter text: a starting filter remembers the selection; while it is on, a hidden
 * selection gives way to the first match; clearing it brings back the remembered commit (unless a
 * jump target waits).
 */
export function applyFilter(memory: FilterMemory, filter: string, selected: string | null, visibleIds: readonly string[]): FilterOutcome {
  const was = memory.filter.trim() !== '';
  const now = filter.trim() !== '';
  let next: FilterMemory = { ...memory, filter };
  let select: string | null = null;
  if (!was && now) next.remembered = selected;
  if (now) {
    if (selected !== null && !visibleIds.includes(selected) && visibleIds.length > 0) select = visibleIds[0];
  } else if (was) {
    const target = next.pendingTarget ?? next.remembered;
    if (target && visibleIds.includes(target)) select = target;
    next = { filter, remembered: null, pendingTarget: null };
  }
  return { memory: next, select };
}

/** How a jump to a commit proceeds: select it, or clear the filter first and select it after. */
export function jumpTo(
  memory: FilterMemory,
  commitId: string,
  visibleIds: readonly string[],
): { memory: FilterMemory; select: string | null; clearFilter: boolean } {
  if (visibleIds.includes(commitId)) return { memory, select: commitId, clearFilter: false };
  if (memory.filter.trim() !== '') return { memory: { ...memory, pendingTarget: commitId }, select: null, clearFilter: true };
  return { memory, select: commitId, clearFilter: false };
}

export type RefKind = 'head' | 'local' | 'remote' | 'tag' | 'other';

export interface RefBadgeMeta {
  fullRef: string;
  shortName: string;
  kind: RefKind;
  relation?: string;
  counterpartRef?: string;
  trackedBy: string[];
  isActiveUpstream: boolean;
  isCurrentCheckout: boolean;
  ahead: number;
  behind: number;
}

export interface RefContext {
  localByName: Map<string, BranchDetail>;
  remoteByName: Map<string, BranchDetail>;
  tagNames: Set<string>;
  /** The checkout hint's target, else the head. */
  currentTarget: string | null;
}

export function shortRefName(ref: string): string {
  for (const prefix of ['refs/heads/', 'refs/remotes/', 'refs/tags/']) if (ref.startsWith(prefix)) return ref.slice(prefix.length);
  return ref;
}

export function buildRefContext(
  local: readonly BranchDetail[],
  remote: readonly BranchDetail[],
  tags: readonly string[],
  currentTarget: string | null,
): RefContext {
  const byName = (details: readonly BranchDetail[]) => {
    const map = new Map<string, BranchDetail>();
    for (const detail of details) {
      map.set(detail.fullRef, detail);
      map.set(detail.shortName, detail);
    }
    return map;
  };
  return { localByName: byName(local), remoteByName: byName(remote), tagNames: new Set(tags.map(shortRefName)), currentTarget };
}

export function classifyHistoryRef(ref: string, context: RefContext): RefBadgeMeta {
  const shortName = shortRefName(ref);
  const target = context.currentTarget;
  const isCurrentCheckout = ref === 'HEAD' || (target !== null && (ref === target || shortName === target || shortName === shortRefName(target)));
  const base = { fullRef: ref, shortName, trackedBy: [], isActiveUpstream: false, isCurrentCheckout, ahead: 0, behind: 0 };
  const branch = (kind: 'local' | 'remote', detail: BranchDetail | undefined): RefBadgeMeta => ({
    ...base,
    kind,
    relation: detail?.relation || (kind === 'local' ? 'local-only' : 'remote-only'),
    counterpartRef: kind === 'local' ? (detail?.counterpartRef ?? detail?.upstream) : detail?.counterpartRef,
    trackedBy: detail?.trackedBy ?? [],
    isActiveUpstream: detail?.isActiveUpstream ?? false,
    ahead: detail?.ahead ?? 0,
    behind: detail?.behind ?? 0,
  });
  if (ref === 'HEAD') return { ...base, kind: 'head' };
  if (ref.startsWith('refs/tags/')) return { ...base, kind: 'tag' };
  if (ref.startsWith('refs/remotes/')) return branch('remote', context.remoteByName.get(ref) ?? context.remoteByName.get(shortName));
  if (ref.startsWith('refs/heads/')) return branch('local', context.localByName.get(ref) ?? context.localByName.get(shortName));
  if (context.tagNames.has(shortName)) return { ...base, kind: 'tag' };
  if (context.localByName.has(shortName)) return branch('local', context.localByName.get(shortName));
  if (context.remoteByName.has(shortName)) return branch('remote', context.remoteByName.get(shortName));
  if (shortName.includes('/')) return branch('remote', undefined);
  return { ...base, kind: 'other' };
}

/** In the current-branch scope only HEAD, tags, the current branch, its pair and active upstreams stay. */
export function filterRefsForScope(
  badges: readonly RefBadgeMeta[],
  scopeAll: boolean,
  current: { ref: string | null; upstream?: string; counterpart?: string },
): RefBadgeMeta[] {
  if (scopeAll) return badges as RefBadgeMeta[];
  const names = new Set<string>(['HEAD']);
  for (const name of [current.ref, current.upstream, current.counterpart]) {
    if (!name) continue;
    names.add(name);
    names.add(shortRefName(name));
  }
  return badges.filter(
    (badge) => badge.kind === 'head' || badge.kind === 'tag' || badge.isActiveUpstream || names.has(badge.fullRef) || names.has(badge.shortName),
  );
}

const GROUP: Record<RefKind, number> = { head: 0, local: 1, remote: 1, tag: 2, other: 3 };
const KIND_ORDER: Record<RefKind, number> = { head: 0, local: 1, remote: 2, tag: 3, other: 4 };

function pairingLabel(badge: RefBadgeMeta): string {
  if (badge.kind === 'remote' && badge.counterpartRef) return shortRefName(badge.counterpartRef);
  if (badge.kind === 'remote') {
    // A remote branch pairs with the local branch of the same name after its remote.
    const slash = badge.shortName.indexOf('/');
    return slash >= 0 ? badge.shortName.slice(slash + 1) : badge.shortName;
  }
  return badge.shortName;
}

/** Head first, then branches with each remote beside its local pair, then tags, then the rest. */
export function sortRefBadges(badges: readonly RefBadgeMeta[]): RefBadgeMeta[] {
  return [...badges].sort(
    (a, b) =>
      GROUP[a.kind] - GROUP[b.kind] ||
      pairingLabel(a).localeCompare(pairingLabel(b)) ||
      KIND_ORDER[a.kind] - KIND_ORDER[b.kind] ||
      a.shortName.localeCompare(b.shortName),
  );
}

/** Shown badges and the rest behind "+n": 2 in the strip or compact rows, else 3. */
export function splitVisibleRefs<T>(badges: readonly T[], compact: boolean): { shown: T[]; hidden: T[] } {
  const limit = compact ? 2 : 3;
  if (badges.length <= limit) return { shown: [...badges], hidden: [] };
  return { shown: badges.slice(0, limit - 1), hidden: badges.slice(limit - 1) };
}

/** A badge as the branch helpers read a branch. */
export function badgeBranchDetail(badge: RefBadgeMeta): BranchDetail {
  return {
    fullRef: badge.fullRef,
    shortName: badge.shortName,
    isRemote: badge.kind === 'remote',
    isActive: badge.isCurrentCheckout,
    isActiveUpstream: badge.isActiveUpstream,
    counterpartRef: badge.counterpartRef,
    upstream: badge.kind === 'local' ? badge.counterpartRef : undefined,
    relation: badge.relation ?? '',
    ahead: badge.ahead,
    behind: badge.behind,
    trackedBy: badge.trackedBy,
  };
}

const REF_TITLES = {
  local: { id: 'historyPanel.ref.title.local', defaultMessage: 'Local branch {name}' },
  localRelation: { id: 'historyPanel.ref.title.localRelation', defaultMessage: 'Local branch {name} • {relation}' },
  upstream: { id: 'historyPanel.ref.title.upstream', defaultMessage: 'Remote branch {name} is the upstream of the current branch' },
  upstreamRelation: { id: 'historyPanel.ref.title.upstreamRelation', defaultMessage: 'Remote branch {name} • upstream of current branch • {relation}' },
  remote: { id: 'historyPanel.ref.title.remote', defaultMessage: 'Remote branch {name}' },
  remoteRelation: { id: 'historyPanel.ref.title.remoteRelation', defaultMessage: 'Remote branch {name} • {relation}' },
  tag: { id: 'historyPanel.ref.title.tag', defaultMessage: 'Tag {name}' },
  head: { id: 'historyPanel.ref.title.head', defaultMessage: 'Current HEAD' },
  other: { id: 'historyPanel.ref.title.other', defaultMessage: 'Reference {name}' },
} satisfies Record<string, MessageDescriptor>;

export const REF_KIND_LABELS: Record<RefKind, MessageDescriptor> = {
  head: { id: 'historyPanel.ref.kind.head', defaultMessage: 'Checked-out commit' },
  local: { id: 'historyPanel.ref.kind.local', defaultMessage: 'Local branch' },
  remote: { id: 'historyPanel.ref.kind.remote', defaultMessage: 'Remote branch' },
  tag: { id: 'historyPanel.ref.kind.tag', defaultMessage: 'Tag' },
  other: { id: 'historyPanel.ref.kind.other', defaultMessage: 'Reference' },
};

/** What a badge is, in words: its kind, and how a branch stands to its pair. */
export function refBadgeTitle(badge: RefBadgeMeta): string {
  const name = badge.shortName;
  const relation = badge.kind === 'local' || badge.kind === 'remote' ? branchRelationSummary(badgeBranchDetail(badge)) : undefined;
  switch (badge.kind) {
    case 'head':
      return formatMessage(REF_TITLES.head);
    case 'tag':
      return formatMessage(REF_TITLES.tag, { name });
    case 'local':
      return relation ? formatMessage(REF_TITLES.localRelation, { name, relation }) : formatMessage(REF_TITLES.local, { name });
    case 'remote':
      if (badge.isActiveUpstream)
        return relation ? formatMessage(REF_TITLES.upstreamRelation, { name, relation }) : formatMessage(REF_TITLES.upstream, { name });
      return relation ? formatMessage(REF_TITLES.remoteRelation, { name, relation }) : formatMessage(REF_TITLES.remote, { name });
    default:
      return formatMessage(REF_TITLES.other, { name });
  }
}

/** The badge's tooltip line: its kind and the reference's full name. */
export function refBadgeTooltip(badge: RefBadgeMeta): string {
  return formatMessage(
    { id: 'historyPanel.ref.tooltip', defaultMessage: '{kind}: {ref}' },
    { kind: formatMessage(REF_KIND_LABELS[badge.kind]), ref: badge.fullRef },
  );
}

export type HiddenRefKind = 'local' | 'remote' | 'tag' | 'ref';

/** The hidden references counted by kind, in a fixed order, kinds with none left out; HEAD counts as a ref. */
export function hiddenRefCounts(hidden: readonly RefBadgeMeta[]): Array<{ kind: HiddenRefKind; count: number }> {
  const counts: Record<HiddenRefKind, number> = { local: 0, remote: 0, tag: 0, ref: 0 };
  for (const badge of hidden) counts[badge.kind === 'local' || badge.kind === 'remote' || badge.kind === 'tag' ? badge.kind : 'ref'] += 1;
  return (['local', 'remote', 'tag', 'ref'] as const).filter((kind) => counts[kind] > 0).map((kind) => ({ kind, count: counts[kind] }));
}

/** How many hidden references hold the filter text (case-insensitive); none without a filter. */
export function hiddenRefMatches(hidden: readonly RefBadgeMeta[], filter: string): number {
  const needle = filter.trim().toLowerCase();
  return needle === '' ? 0 : hidden.filter((badge) => badge.fullRef.toLowerCase().includes(needle)).length;
}

/** The one-line list of the hidden references: each one's role mark and short name, joined by commas. */
export function hiddenRefLine(hidden: readonly RefBadgeMeta[], role: (badge: RefBadgeMeta) => string): string {
  return hidden.map((badge) => `${role(badge)} ${badge.shortName}`).join(', ');
}

/** The row that carries the checkout: HEAD, the target by full or short name, or an id prefix. */
export function currentCheckoutEntryId(entries: readonly HistoryEntry[], target: string | null): string | null {
  const isRefName = target !== null && (target.startsWith('refs/') || entries.some((entry) => entry.refs.some((ref) => shortRefName(ref) === target)));
  for (const entry of entries) {
    if (entry.refs.includes('HEAD')) return entry.id;
    if (target === null) continue;
    if (entry.refs.some((ref) => ref === target || shortRefName(ref) === shortRefName(target))) return entry.id;
    if (!isRefName && !entry.isWip && target.length > 0 && (entry.id.startsWith(target) || target.startsWith(entry.id))) return entry.id;
  }
  return null;
}

/** Rows between selection and compare base, and whether the selection is the newer one. */
export function compareDistance(
  visibleIds: readonly string[],
  selected: string | null,
  base: string | null,
): { count: number; direction: 'newer' | 'older' } | null {
  if (!selected || !base || selected === base) return null;
  const a = visibleIds.indexOf(selected);
  const b = visibleIds.indexOf(base);
  if (a < 0 || b < 0) return null;
  return { count: Math.abs(a - b), direction: a < b ? 'newer' : 'older' };
}

const DISTANCE_MESSAGES = {
  newer: {
    one: { id: 'historyPanel.selection.newerThanBase.one', defaultMessage: '{count} commit newer than base' },
    many: { id: 'historyPanel.selection.newerThanBase.many', defaultMessage: '{count} commits newer than base' },
  },
  older: {
    one: { id: 'historyPanel.selection.olderThanBase.one', defaultMessage: '{count} commit older than base' },
    many: { id: 'historyPanel.selection.olderThanBase.many', defaultMessage: '{count} commits older than base' },
  },
} satisfies Record<'newer' | 'older', Record<'one' | 'many', MessageDescriptor>>;

/** The whole sentence for a distance to the compare base; formatted with `{ count }`. */
export const compareDistanceMessage = (distance: { count: number; direction: 'newer' | 'older' }): MessageDescriptor =>
  DISTANCE_MESSAGES[distance.direction][distance.count === 1 ? 'one' : 'many'];

export type Orientation = 'vertical' | 'horizontal';

export const effectiveOrientation = (layoutMode: string, stored: Orientation): Orientation => (layoutMode === 'custom' ? stored : 'vertical');

export const rowHeightFor = (orientation: Orientation, density: string) => (orientation === 'vertical' ? 26 : density === 'comfortable' ? 42 : 34);

/** Width of the vertical graph's column and of its canvas; hundreds of lanes still fit 600 px. */
export function verticalGraphWidths(maxLane: number, storedWidth: number, graphVisible: boolean): { minimum: number; full: number; column: number } {
  const minimum = (maxLane + 1) * 20 + 40;
  const full = Math.max(minimum, Number.isFinite(storedWidth) ? storedWidth : 0);
  return { minimum, full, column: graphVisible ? Math.min(full, MAX_GRAPH_COLUMN) : 0 };
}

/**
 * What a row keeps for its summary, right-hand block (author and date, 96 px) and row marks
 * included, before the columns left of it shrink: about 240 px of summary, a readable line even
 * beside a selected row's badges and hash. Below it the graph narrows to its least width, then
 * the refs column narrows and goes; a list narrower still shows its rows without author and date.
 */
export const MIN_SUMMARY_ROOM = 360;
/** The narrowest a visible graph column or refs column gets in a narrow list. */
export const MIN_GRAPH_COLUMN = 64;
export const MIN_REFS_COLUMN = 120;

/**
 * The refs and graph columns of a vertical list `listWidth` wide: as wanted while the summary
 * keeps its room, else the graph (then the refs) give way, down to their least widths. A graph
 * width the person set (`graphSet`) gives way only after the refs column, so their choice holds
 * while the list has the room for it beside the summary. Lanes beyond the column scroll inside
 * it; nothing is ever drawn past the list's own edge.
 */
export function fitVerticalColumns(listWidth: number, refsWanted: number, graphWanted: number, graphSet = 0): { refs: number; graph: number } {
  if (!(listWidth > 0)) return { refs: refsWanted, graph: graphWanted };
  let kept = MIN_SUMMARY_ROOM;
  // A narrow list still shows a graph column of its least width while the summary keeps half.
  if (listWidth - kept < MIN_GRAPH_COLUMN) kept = Math.max(Math.floor(listWidth / 2), listWidth - MIN_GRAPH_COLUMN);
  const room = Math.max(0, listWidth - kept);
  const firm = Math.min(graphWanted, Math.max(0, graphSet), room);
  const graph = Math.min(graphWanted, Math.max(firm, Math.min(graphWanted, MIN_GRAPH_COLUMN, room), room - refsWanted));
  const refs = Math.min(refsWanted, Math.max(0, room - graph));
  // A refs column under its least width shows no whole badge; its room goes to the summary.
  return { refs: refs < MIN_REFS_COLUMN ? 0 : refs, graph };
}

/** Below this width a vertical row leaves out its author and date block, so the summary shows. */
export const NARROW_LIST_WIDTH = 360;

/** The author and date block at a row's end, which a narrow list leaves out. */
const AUTHOR_DATE_BLOCK = 96;
/**
 * The narrowest list whose rows still read: the summary's room less the author and date block
 * that such a list leaves out, beside a graph of its least width.
 */
const LEAST_LIST_WIDTH = MIN_SUMMARY_ROOM - AUTHOR_DATE_BLOCK + MIN_GRAPH_COLUMN;
/** The list's scrollbar, left of the minimap. */
const LIST_GUTTER = 16;
/** The minimap beside a vertical list: the timeline width within its range. */
export const minimapWidthFor = (timelineWidth: number) => Math.min(180, Math.max(36, timelineWidth || 36));
/** The history panel's least width: the least list, its scrollbar and the minimap. */
export const leastHistoryWidth = (timelineWidth: number) => LEAST_LIST_WIDTH + LIST_GUTTER + minimapWidthFor(timelineWidth);

/** The longest canvas side every engine the page runs in still draws; a longer canvas stays blank. */
export const MAX_CANVAS_SIDE = 16_384;

/**
 * The strip's scrolled length, and its canvas: only as wide as the strip's visible window (which it
 * follows as the strip scrolls), so a 100,000-commit history never asks for a canvas millions of
 * pixels wide.
 */
export function horizontalStripSize(layoutWidth: number, listWidth: number, viewportWidth: number): { content: number; canvas: number } {
  const content = Math.max(layoutWidth + 32, listWidth - 16, 320);
  const visible = viewportWidth > 0 ? viewportWidth : listWidth;
  return { content, canvas: Math.max(1, Math.min(content, visible, MAX_CANVAS_SIDE)) };
}

/**
 * Where the strip's canvas sits along the graph at a scroll position: it sticks to the visible
 * window but never leaves the graph's length, though a wider neighbour may scroll further.
 */
export const stripCanvasOffset = (scrollLeft: number, strip: { content: number; canvas: number }) =>
  Math.max(0, Math.min(scrollLeft, strip.content - strip.canvas));

export function horizontalGraphHeight(layoutHeight: number, stored: number): number {
  const minimum = Math.max(layoutHeight + 12, 120);
  const wanted = Number.isFinite(stored) && stored > 0 ? stored : 180;
  return Math.min(Math.max(minimum, wanted), 420);
}

/** Time range of the strip and its axis, in seconds. */
export function stripTimeRange(entries: readonly HistoryEntry[], repoEpoch: number, nowSeconds: number): { startTime: number; endTime: number } {
  let oldest = Infinity;
  let newest = -Infinity;
  for (const entry of entries) {
    if (entry.id === WIP_NODE_ID) continue;
    const time = Math.floor(entry.timestamp / 1000);
    if (time < oldest) oldest = time;
    if (time > newest) newest = time;
  }
  const any = newest !== -Infinity;
  const start = repoEpoch > 0 ? repoEpoch : any ? oldest : nowSeconds - 168 * 3600;
  return { startTime: start, endTime: any ? Math.max(newest, start + 1) : nowSeconds };
}
