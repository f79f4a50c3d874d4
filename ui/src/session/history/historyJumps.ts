// Moving the shown window to a place of the listing and landing on a commit there: where a
// scrollbar lets go, End, Home, a date, a search result, and the requests that ask the list to
// scroll a commit or a reference into view.
import { errorToText } from '../../bridge/summaries';
import { findEntryByRef, pageAtPosition, PAGE_AT_END, placePage, realEntries, singleSelection, type HistoryEntry } from './historyEntries';
import type { HistoryPaging } from './historyPaging';
import { jumpLanding, jumpToken, moreAfterPlaced, placeToRead, sizeAtEnd } from './historyPlaces';
import { HISTORY_RELIST_PAGE_SIZE, isNotInListing, type HistoryContext, type HistoryState } from './historyState';

type JumpActions = Pick<HistoryState, 'loadAt' | 'jumpTo' | 'jumpToDate' | 'requestRevealCommit' | 'requestRevealRef' | 'acknowledgeRevealRequest'>;

export function createHistoryJumps(context: HistoryContext, pageAt: HistoryPaging['pageAt']): JumpActions {
  const { get, set, shows } = context;
  let revealNonce = 0;
  // Counts the places asked for by loadAt: only the latest one's page lands.
  let placeAsked = 0;

  return {
    async loadAt(position) {
      const state = get();
      const repoId = state.repoId;
      const real = realEntries(state.entries);
      if (!repoId) return;
      const from = placeToRead(position, real, state.hasMore);
      if (from === null) return;
      const asked = ++placeAsked;
      let page: HistoryEntry[];
      try {
        page = await pageAt(repoId, state.currentRevision, pageAtPosition(from), HISTORY_RELIST_PAGE_SIZE);
      } catch (error) {
        if (shows(repoId) && asked === placeAsked) set({ error: errorToText(error) });
        return;
      }
      if (!shows(repoId) || asked !== placeAsked || page.length === 0) return;
      const now = get();
      const placed = placePage(realEntries(now.entries), page);
      const size = now.listingSize;
      const pageEnds = page.length < HISTORY_RELIST_PAGE_SIZE || (size !== null && (page.at(-1)?.position ?? -1) + 1 >= size);
      const hasMore = moreAfterPlaced(placed, page, pageEnds, now.hasMore);
      set({ entries: context.applyWip(placed.entries, repoId), hasMore, loading: false, error: null, ...(pageEnds ? sizeAtEnd(page) : {}) });
    },

    async jumpTo(target) {
      const state = get();
      const repoId = state.repoId;
      if (!repoId) return null;
      // A jump's place wins over a scrolled-to place still on its way.
      placeAsked += 1;
      const reveal = (id: string) =>
        set({ ...singleSelection(id), revealRequest: { nonce: ++revealNonce, behavior: 'auto', commitId: id, refName: null, allowScopeExpand: false } });
      const held = jumpLanding(realEntries(state.entries), target, !state.hasMore && !state.loading);
      if (held) {
        reveal(held.id);
        return held.id;
      }
      const token = jumpToken(target);
      let page: HistoryEntry[];
      try {
        page = await pageAt(repoId, state.currentRevision, token, HISTORY_RELIST_PAGE_SIZE);
      } catch (error) {
        const text = errorToText(error);
        // A commit the listing does not hold is no failure of the history: the jump finds nothing.
        if (shows(repoId) && !isNotInListing(error)) set({ error: text });
        return null;
      }
      if (!shows(repoId) || page.length === 0) return null;
      const now = get();
      const placed = placePage(realEntries(now.entries), page);
      // The listing's last page ends it: nothing follows.
      const pageEnds = token === PAGE_AT_END || page.length < HISTORY_RELIST_PAGE_SIZE;
      const hasMore = moreAfterPlaced(placed, page, pageEnds, now.hasMore);
      set({
        entries: context.applyWip(placed.entries, repoId),
        hasMore,
        loading: false,
        loadingMore: false,
        error: null,
        ...(pageEnds ? sizeAtEnd(page) : {}),
      });
      const landed = jumpLanding(page, target, pageEnds, true);
      if (!landed) return null;
      reveal(landed.id);
      return landed.id;
    },

    async jumpToDate(time) {
      await get().jumpTo({ time: Number(time) });
    },

    requestRevealCommit(commitId, behavior = 'smooth') {
      const listed = get().entries.some((entry) => entry.id === commitId);
      const nonce = ++revealNonce;
      set({
        ...(listed ? singleSelection(commitId) : {}),
        revealRequest: { nonce, behavior, commitId, refName: null, allowScopeExpand: false },
      });
      // A commit beyond the shown window (a search result, at any depth): the entries around it
      // are read at its place and it is selected; the request stays for the list to land on it.
      if (!listed)
        void get()
          .jumpTo({ commitId })
          .then((found) => {
            const request = get().revealRequest;
            if (request?.nonce !== nonce) return;
            set(found ? singleSelection(commitId) : { revealRequest: { ...request, missing: true } });
          });
    },

    requestRevealRef(refName, { commitId, behavior = 'smooth', allowScopeExpand = true } = {}) {
      const entries = get().entries;
      const byRef = findEntryByRef(entries, refName);
      const target = byRef?.id ?? (commitId && entries.some((entry) => entry.id === commitId) ? commitId : undefined);
      set({
        ...(target ? singleSelection(target) : {}),
        revealRequest: { nonce: ++revealNonce, behavior, commitId: target ?? commitId ?? null, refName, allowScopeExpand },
      });
    },

    acknowledgeRevealRequest(nonce) {
      if (get().revealRequest?.nonce === nonce) set({ revealRequest: null });
    },
  };
}
