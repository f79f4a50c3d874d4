// Taking status messages in: stream updates and snapshots, checked against the current
// subscription, passed through the optimistic overlays, and merged into the shown list.
import { errorToText } from '../../bridge/summaries';
import { applyOverlays, extractStatusChanges, mergeDifference, type ChangeRecord, type StatusPayload } from './changeRecords';
import type { StatusLists } from './statusLists';
import type { StatusOverlays } from './statusOverlays';

interface FeedState extends StatusLists {
  repoId: string | null;
  seq: number;
  error: string | null;
}

/** The subscription the store holds; shared by the feed and the store's subscribe/clear. */
export interface StatusLink {
  removeListeners?: () => void;
  subscribedRepoId?: string;
  onHead?: (headRef: string) => void;
  /** Stream messages accepted so far, to tell whether one arrived while a snapshot was on its way. */
  streamAccepted: number;
}

/**
 * The number a message is taken with, or null when it is dropped: it must name the shown
 * repository, and a stream message must come from the current subscription and not be older than
 * the last one taken (every subscription starts again at 1, so a repeated 1 is a new stream).
 */
export function acceptedSeq(
  payload: { seq?: unknown; repoId?: unknown } | null | undefined,
  shown: { repoId: string | null; seq: number },
  subscribedRepoId: string | undefined,
  fromRefresh: boolean,
): number | null {
  const seq = payload?.seq;
  if (typeof seq !== 'number' || !Number.isFinite(seq)) return null;
  const repoId = shown.repoId;
  if (!repoId || payload?.repoId !== repoId) return null;
  if (!fromRefresh) {
    if (subscribedRepoId !== repoId) return null;
    if (seq < shown.seq || (seq === shown.seq && seq !== 1)) return null;
  }
  return seq;
}

export interface StatusFeedContext {
  get(): FeedState;
  set(partial: Partial<FeedState>): void;
  link: StatusLink;
  overlays: StatusOverlays;
  fetchSnapshot(repoId: string): Promise<StatusPayload>;
  /** Replaces the list, keeping the selection where it still applies. */
  showChanges(repoId: string, changes: ChangeRecord[], extra: Partial<FeedState>): void;
}

export function createStatusFeed({ get, set, link, overlays, fetchSnapshot, showChanges }: StatusFeedContext) {
  let running: Promise<void> | undefined;
  let runAgain = false;

  function accept(payload: StatusPayload, fromRefresh: boolean): boolean {
    const state = get();
    const seq = acceptedSeq(payload, state, link.subscribedRepoId, fromRefresh);
    if (seq === null) return false;
    const repoId = state.repoId as string;
    const difference = payload.replace === false;
    const removedPaths = Array.isArray(payload.removedPaths) ? payload.removedPaths.filter((path): path is string => typeof path === 'string') : [];
    const overlaid = applyOverlays(
      { seq, records: extractStatusChanges(payload), difference, removedPaths },
      overlays.removal.get(repoId),
      overlays.staged.get(repoId),
    );
    if (overlaid.removal) overlays.removal.set(repoId, overlaid.removal);
    else overlays.removal.delete(repoId);
    if (overlaid.staged) overlays.staged.set(repoId, overlaid.staged);
    else overlays.staged.delete(repoId);
    const changes = difference ? mergeDifference(state.changesByPath, overlaid.records, removedPaths) : overlaid.records;
    // A snapshot is a full list whatever its number; the stream's own count goes on from where it is.
    showChanges(repoId, changes, { seq: fromRefresh ? Math.max(state.seq, seq) : seq });
    if (typeof payload.headRef === 'string' && payload.headRef) link.onHead?.(payload.headRef);
    return true;
  }

  async function runRefresh(): Promise<void> {
    do {
      runAgain = false;
      const repoId = get().repoId;
      if (!repoId) return;
      const acceptedBefore = link.streamAccepted;
      try {
        const reply = await fetchSnapshot(repoId);
        // A stream message taken while the snapshot was on its way may be newer than it.
        if (accept(reply, true) && link.streamAccepted !== acceptedBefore) runAgain = true;
      } catch (error) {
        if (get().repoId === repoId) set({ error: errorToText(error) });
      }
    } while (runAgain);
  }

  /** One snapshot read at a time; a call while one runs asks for one more after it. */
  function refresh(): Promise<void> {
    if (running) {
      runAgain = true;
      return running;
    }
    running = runRefresh().finally(() => {
      running = undefined;
      runAgain = false;
    });
    return running;
  }

  return { accept, refresh };
}
