// One scrolled list of branches, read a page at a time: the first page when the list opens or its
// text changes, the next when the list draws its last row, and the pages it holds again when the
// branches change (a branch load that began after the list's own reading changes nothing it
// would not have seen). Replies of an older request are dropped.
import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchBranchPage, type BranchScope, type Call } from './branchPages';
import { defaultCall, useBranches } from './referenceStores';
import type { BranchDetail } from './referenceRecords';

/** The branches one page of a scrolled list reads. */
export const LISTING_PAGE = 200;
// Pages read in a row when a page brings no branch the list keeps, before waiting to be asked.
const EMPTY_PAGES_IN_A_ROW = 20;
const QUERY_DELAY_MS = 120;

export interface BranchListingOptions {
  scope: BranchScope;
  /** A text the full reference holds (any case); empty for every branch of the scope. */
  query: string;
  /** The branches of a page the list keeps (all when not given). */
  keep?(detail: BranchDetail): boolean;
  /** Nothing is read while false. */
  enabled?: boolean;
  pageSize?: number;
  call?: Call;
}

export interface BranchListing {
  items: BranchDetail[];
  /** The core's count of the listing's branches (before `keep`). */
  total: number;
  /** The branches of the pages read so far that `keep` left out. */
  dropped: number;
  loading: boolean;
  error: string | null;
  /** Every page has been read. */
  complete: boolean;
  /** The query the items answer (the typed one arrives after a short pause). */
  query: string;
  /** Reads the next page, unless one is being read or none is left. */
  more(): void;
}

interface Held {
  /** The list (repository, scope, text) the pages belong to. */
  key: string;
  items: BranchDetail[];
  cursor: string | null;
  total: number;
  dropped: number;
  pages: number;
}

const nothing: Held = { key: '', items: [], cursor: null, total: 0, dropped: 0, pages: 0 };

export function useBranchListing(repoId: string | null | undefined, options: BranchListingOptions): BranchListing {
  const { scope, keep, enabled = true, pageSize = LISTING_PAGE } = options;
  const call = options.call ?? defaultCall;
  const generation = useBranches((state) => (state.repoId === repoId ? state.generation : 0));
  const [query, setQuery] = useState(options.query.trim());
  useEffect(() => {
    const wanted = options.query.trim();
    if (wanted === query) return;
    const timer = setTimeout(() => setQuery(wanted), wanted ? QUERY_DELAY_MS : 0);
    return () => clearTimeout(timer);
  }, [options.query, query]);

  const [held, setHeld] = useState<Held>(nothing);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const request = useRef(0);
  // The request being read, so that a second ask in the same moment does not start another.
  const reading = useRef(0);
  const heldRef = useRef(held);
  heldRef.current = held;
  const keepRef = useRef(keep);
  keepRef.current = keep;
  const listKey = `${repoId ?? ''}\u0000${scope}\u0000${query}`;
  const shownKey = useRef('');
  // The list whose reading (held or on its way) began last, and the branch loads asked for by then.
  const readFrom = useRef({ key: '', since: 0 });

  const read = useCallback(
    async (from: Held, pages: number, id: number): Promise<void> => {
      if (!repoId) return;
      let next = from;
      let empty = 0;
      reading.current = id;
      setLoading(true);
      try {
        while (next.pages === 0 || next.cursor) {
          const page = await fetchBranchPage(call, repoId, { scope, query, cursor: next.cursor, limit: pageSize });
          if (id !== request.current) return;
          const kept = keepRef.current ? page.branches.filter(keepRef.current) : page.branches;
          next = {
            key: next.key,
            items: [...next.items, ...kept],
            cursor: page.nextCursor,
            total: page.total,
            dropped: next.dropped + page.branches.length - kept.length,
            pages: next.pages + 1,
          };
          empty = kept.length ? 0 : empty + 1;
          if (next.pages >= pages && (kept.length || empty >= EMPTY_PAGES_IN_A_ROW)) break;
        }
        setHeld(next);
        setError(null);
      } catch (failure) {
        if (id === request.current) setError(failure instanceof Error ? failure.message : String(failure));
      } finally {
        if (id === request.current) setLoading(false);
        if (reading.current === id) reading.current = 0;
      }
    },
    [call, repoId, scope, query, pageSize],
  );

  // A new list starts from its first page; the same list after a change reads as many pages as it held.
  useEffect(() => {
    const id = ++request.current;
    if (!repoId || !enabled) {
      setHeld(nothing);
      setLoading(false);
      return;
    }
    const same = shownKey.current === listKey;
    const underway = (heldRef.current.key === listKey && heldRef.current.pages > 0) || (reading.current !== 0 && reading.current === id - 1);
    if (same && underway && readFrom.current.key === listKey && generation <= readFrom.current.since) {
      // Nothing newer to read: the request made for this run is the one still going on.
      request.current = id - 1;
      return;
    }
    shownKey.current = listKey;
    if (!same) setHeld(nothing);
    readFrom.current = { key: listKey, since: useBranches.getState().loadsRequested() };
    void read({ ...nothing, key: listKey }, same ? Math.max(1, heldRef.current.pages) : 1, id);
  }, [listKey, generation, enabled, repoId, read]);

  // Only the shown list's pages go on: an ask from before the text changed reads nothing.
  const more = useCallback(() => {
    const shown = heldRef.current;
    if (reading.current || !shown.cursor || shown.key !== listKey) return;
    void read(shown, shown.pages + 1, ++request.current);
  }, [read, listKey]);

  const answered = shownKey.current === listKey && held.key === listKey;
  return {
    items: answered ? held.items : [],
    total: answered ? held.total : 0,
    dropped: answered ? held.dropped : 0,
    loading,
    error,
    complete: held.pages > 0 && !held.cursor,
    query,
    more,
  };
}
