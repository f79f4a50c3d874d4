// The history subscription's stream: batches of the listing's first entries, gathered for a short
// while and appended in one go, and the stream's errors.
import type { OstrelBridge } from '../../bridge/bridge';
import { errorToText } from '../../bridge/summaries';
import { appendNewEntries, mapHistoryRecord, realEntries, windowStart, type HistoryEntry } from './historyEntries';
import { HISTORY_FLUSH_DELAY_MS, type HistoryContext } from './historyState';

export interface HistoryStreamParts {
  bridge: () => OstrelBridge;
  measureListing(repoId: string): Promise<void>;
}

export function createHistoryStream(context: HistoryContext, parts: HistoryStreamParts) {
  const { get, set, shows } = context;
  let removeListeners: (() => void) | undefined;
  let flushTimer: ReturnType<typeof setTimeout> | undefined;
  let queued: HistoryEntry[] = [];
  // The repository whose listing's size is read once its first entries are here.
  let toMeasure: string | undefined;

  function flush(repoId: string): void {
    flushTimer = undefined;
    const batch = queued;
    queued = [];
    const state = get();
    if (state.repoId !== repoId) return;
    const real = realEntries(state.entries);
    // The stream brings the listing's top; a window moved down the listing does not go on from there.
    if (windowStart(real) > 0) {
      set({ loading: false });
      context.firstEntries.settle();
      return;
    }
    const next = appendNewEntries(real, batch);
    if (next === real) {
      set({ loading: false });
    } else {
      // The same uncommitted entry object, so the graph continues its layout.
      const shown = state.entries;
      set({ entries: context.applyWip(shown[0]?.isWip ? [shown[0], ...next] : next, repoId), loading: false, hasRealtime: true, hasMore: true });
    }
    if (toMeasure === repoId) {
      toMeasure = undefined;
      void parts.measureListing(repoId);
    }
    context.firstEntries.settle();
  }

  /** Listens for `repoId`'s listing, whose first page holds `firstPage` entries at most. */
  function listen(repoId: string, firstPage: number): void {
    const shell = parts.bridge();
    const removeBatch = shell.listen('history:update_batch', (payload) => {
      if (!Array.isArray(payload) || payload.length === 0) return;
      const first = payload[0] as { repo_id?: unknown } | null;
      if (first && typeof first.repo_id === 'string' && first.repo_id && first.repo_id !== repoId) return;
      for (const record of payload) queued.push(mapHistoryRecord(record));
      // The first page, whole, is what the list waits for to draw its first rows: nothing more
      // comes to gather with it.
      if (context.firstEntries.isOpen() && queued.length >= firstPage) {
        if (flushTimer !== undefined) clearTimeout(flushTimer);
        flush(repoId);
        return;
      }
      flushTimer ??= setTimeout(() => flush(repoId), HISTORY_FLUSH_DELAY_MS);
    });
    const removeError = shell.listen('history:error', (payload) => {
      if (shows(repoId)) set({ error: errorToText(payload), loading: false });
      context.firstEntries.settle();
    });
    removeListeners = () => {
      removeBatch();
      removeError();
    };
  }

  /** Drops the listeners and whatever batch was still gathering. */
  function stop(): void {
    removeListeners?.();
    removeListeners = undefined;
  }

  function dropQueued(): void {
    if (flushTimer !== undefined) clearTimeout(flushTimer);
    flushTimer = undefined;
    queued = [];
  }

  return {
    listen,
    stop,
    dropQueued,
    listening: () => removeListeners !== undefined,
    /** Reads this repository's listing size after its first entries (none for a listing from a start). */
    measureOnFirstEntries(repoId: string | undefined): void {
      toMeasure = repoId;
    },
  };
}
