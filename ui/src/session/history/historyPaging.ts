// Paging the shown window of a listing: the next page after its last entry, the page right above
// its first, pages on through to a target, pages read at a place (a second ask for the same one
// waits for the first), and the listing's size read from its end.
import { errorToText } from '../../bridge/summaries';
import {
  appendToWindow,
  isListingChanged,
  mapHistoryRecord,
  PAGE_AT_END,
  pageAtPosition,
  pageTokenAfter,
  prependToWindow,
  realEntries,
  windowStart,
  HISTORY_ENTRY_LIMIT,
  type HistoryEntry,
} from './historyEntries';
import { clampPageLimit, reachedTarget, sizeAtEnd } from './historyPlaces';
import { HISTORY_FIRST_ENTRIES_WAIT_MS, HISTORY_PAGE_SIZE, HISTORY_RELIST_PAGE_SIZE, type HistoryContext, type HistoryState } from './historyState';

export interface HistoryPaging {
  /** The page of `limit` entries at a place of the listing, by its token. */
  pageAt(repoId: string, revision: string | null, pageToken: string, limit: number): Promise<HistoryEntry[]>;
  /** Sets the listing's size from its last entry's place. */
  measureListing(repoId: string): Promise<void>;
  actions: Pick<HistoryState, 'loadMore' | 'loadThrough' | 'loadEarlier'>;
}

type PageAt = HistoryPaging['pageAt'];

/** Pages asked for at a place, by token: a second ask for the same page waits for the first. */
function placedPageReader(call: HistoryContext['call']): PageAt {
  const placedPages = new Map<string, Promise<HistoryEntry[]>>();
  return (repoId, revision, pageToken, limit) => {
    const key = [repoId, revision ?? '', pageToken, limit].join('\u0000');
    const known = placedPages.get(key);
    if (known) return known;
    const page = call<unknown[]>('rpc_history_fetch_page', { repoId, pageToken, limit, revision }).then((reply) =>
      Array.isArray(reply) ? reply.map(mapHistoryRecord) : [],
    );
    placedPages.set(key, page);
    const forget = () => placedPages.delete(key);
    page.then(forget, forget);
    return page;
  };
}

/**
 * The listing's size, from its last entry's place: one entry at the end, which the core reads
 * from the listing it keeps for jumps. The list's scroll extent stands for the whole listing.
 */
async function measureListing(context: HistoryContext, pageAt: PageAt, repoId: string): Promise<void> {
  const { get, set, shows } = context;
  const revision = get().currentRevision;
  try {
    const last = await pageAt(repoId, revision, PAGE_AT_END, 1);
    if (!shows(repoId) || get().currentRevision !== revision) return;
    const size = last.length === 0 ? 0 : (last[0].position ?? -1) + 1;
    if (size > 0 || last.length === 0) set({ listingSize: size });
  } catch {
    // Without a size the list scrolls over what it holds, as it pages on.
  }
}

/** The longer list with the same uncommitted entry object, so the graph continues its layout. */
function appendKeepingWip(context: HistoryContext, shown: HistoryEntry[], next: HistoryEntry[], repoId: string): HistoryEntry[] {
  return context.applyWip(shown[0]?.isWip ? [shown[0], ...next] : next, repoId);
}

/** The page after the last shown entry, added to the window. */
async function fetchNextPage(context: HistoryContext, limit: number): Promise<void> {
  const { get, set, call, shows } = context;
  let state = get();
  const repoId = state.repoId;
  if (!repoId || state.loadingMore) return;
  // Asked for before the subscription's first entries arrived (a jump right after a new
  // listing began): go on from them once they are here.
  if (realEntries(state.entries).length === 0 && state.loading && context.firstEntries.isOpen()) {
    await context.firstEntries.wait(HISTORY_FIRST_ENTRIES_WAIT_MS);
    state = get();
    if (!shows(repoId) || state.loadingMore) return;
  }
  if (!state.hasMore) return;
  const pageToken = pageTokenAfter(state.entries);
  if (!pageToken) {
    if (realEntries(state.entries).length > 0) set({ hasMore: false });
    return;
  }
  set({ loadingMore: true, error: null });
  try {
    // The listing goes on where its last shown entry stands, in every scope and from any start.
    const reply = await call<unknown[]>('rpc_history_fetch_page', {
      repoId,
      pageToken,
      limit,
      revision: state.currentRevision,
    });
    // Listed again or grown meanwhile (a refresh, another scope, the stream): this page goes on
    // from a place that is no longer the end of the list.
    if (!shows(repoId) || pageTokenAfter(get().entries) !== pageToken) {
      if (shows(repoId)) set({ loadingMore: false });
      return;
    }
    const records = Array.isArray(reply) ? reply.map(mapHistoryRecord) : [];
    if (records.length === 0) {
      set({ hasMore: false, loadingMore: false, ...sizeAtEnd(realEntries(get().entries)) });
      return;
    }
    const shown = get().entries;
    // Past the entry limit the window moves on: its top goes, never the page just read.
    const next = appendToWindow(realEntries(shown), records).entries;
    const more = records.length >= limit && !!pageTokenAfter(records);
    set({
      entries: appendKeepingWip(context, shown, next, repoId),
      hasMore: more,
      loadingMore: false,
      ...(more ? {} : sizeAtEnd(records)),
    });
  } catch (error) {
    if (!shows(repoId)) return;
    const text = errorToText(error);
    if (isListingChanged(error)) {
      // The references moved and the listing's place is gone: list it again, as deep as shown.
      set({ loadingMore: false });
      await get().refreshRefs();
      return;
    }
    set({ error: text, loadingMore: false });
  }
}

/**
 * The next page, one at a time: a second caller (a jump while the list reads ahead) waits for the
 * page being fetched instead of returning at once, which would leave a loop that waits for pages
 * spinning.
 */
function nextPageReader(context: HistoryContext): (limit: number) => Promise<void> {
  let pageInFlight: Promise<void> | null = null;
  return (limit) => {
    if (pageInFlight && context.get().loadingMore) return pageInFlight;
    const page = fetchNextPage(context, limit);
    pageInFlight = page;
    const settle = () => {
      if (pageInFlight === page) pageInFlight = null;
    };
    page.then(settle, settle);
    return page;
  };
}

/** Pages on until the target (a commit, a time) is shown, the listing ends or the window is full. */
async function loadThrough(
  context: HistoryContext,
  nextPage: (limit: number) => Promise<void>,
  target: { commitId?: string; time?: number },
): Promise<boolean> {
  const { get, shows } = context;
  const repoId = get().repoId;
  if (!repoId) return false;
  const reached = () => reachedTarget(realEntries(get().entries), get().hasMore, target);
  // Pages of the core's largest size: a jump deep into a long history takes few of them.
  while (!reached()) {
    const before = get();
    const count = realEntries(before.entries).length;
    if (!shows(repoId) || (!before.hasMore && !before.loading) || count >= HISTORY_ENTRY_LIMIT) break;
    await nextPage(HISTORY_RELIST_PAGE_SIZE);
    const after = get();
    if (!shows(repoId) || after.error || (realEntries(after.entries).length === count && after.hasMore && !after.loadingMore)) break;
    // Nothing came yet and a page is still on its way: give it time to land.
    if (realEntries(after.entries).length === count) await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return shows(repoId) && reached();
}

/** The page right above the window's first entry, added to its top. */
async function loadEarlier(context: HistoryContext, pageAt: PageAt, limit = HISTORY_RELIST_PAGE_SIZE): Promise<void> {
  const { get, set, shows } = context;
  const state = get();
  const repoId = state.repoId;
  const start = windowStart(state.entries);
  if (!repoId || start === 0 || state.loadingMore) return;
  const from = Math.max(0, start - clampPageLimit(limit));
  set({ loadingMore: true, error: null });
  try {
    const page = await pageAt(repoId, state.currentRevision, pageAtPosition(from), start - from);
    if (!shows(repoId)) return;
    const shown = get().entries;
    // Moved meanwhile (a jump, a refresh): this page no longer ends where the window begins.
    if (windowStart(shown) !== start) {
      set({ loadingMore: false });
      return;
    }
    const next = prependToWindow(realEntries(shown), page);
    set({ entries: context.applyWip(next.entries, repoId), hasMore: get().hasMore || next.droppedBottom, loadingMore: false });
  } catch (error) {
    if (shows(repoId)) set({ error: errorToText(error), loadingMore: false });
  }
}

export function createHistoryPaging(context: HistoryContext): HistoryPaging {
  const pageAt = placedPageReader(context.call);
  const nextPage = nextPageReader(context);
  return {
    pageAt,
    measureListing: (repoId) => measureListing(context, pageAt, repoId),
    actions: {
      loadMore: (limit) => nextPage(clampPageLimit(limit ?? HISTORY_PAGE_SIZE)),
      loadThrough: (target) => loadThrough(context, nextPage, target),
      loadEarlier: (limit) => loadEarlier(context, pageAt, limit),
    },
  };
}
