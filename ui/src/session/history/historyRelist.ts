// Reading a shown listing again after its references moved, page by page, as deep as it was shown.
import { isListingChanged, mapHistoryRecord, pageAtPosition, pageTokenAfter, type HistoryEntry } from './historyEntries';
import { HISTORY_RELIST_PAGE_SIZE, type HistoryContext } from './historyState';

/** The listing read again from the top (or from its window's place), as deep as it was shown. */
export async function relistHistory(
  { call, shows }: Pick<HistoryContext, 'call' | 'shows'>,
  repoId: string,
  revision: string | null,
  from: number,
  wanted: number,
): Promise<{ records: HistoryEntry[]; token?: string; ended: boolean } | null> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      let records: HistoryEntry[] = [];
      let token = from > 0 ? pageAtPosition(from) : undefined;
      let ended = false;
      // A page of at most the core's limit at a time; each page goes on from the token of the one before.
      while (records.length < wanted) {
        const limit = Math.min(HISTORY_RELIST_PAGE_SIZE, wanted - records.length);
        const reply = await call<unknown[]>('rpc_history_fetch_page', { repoId, limit, revision, pageToken: token });
        if (!shows(repoId)) return null;
        const page = Array.isArray(reply) ? reply.map(mapHistoryRecord) : [];
        records = records.concat(page);
        token = pageTokenAfter(page);
        if (page.length < limit || !token) {
          ended = page.length < limit;
          break;
        }
      }
      return { records, token, ended };
    } catch (error) {
      // The references moved while the listing was read: once more from the top.
      if (attempt > 0 || !isListingChanged(error)) throw error;
    }
  }
}
