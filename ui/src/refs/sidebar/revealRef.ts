// Reveals a branch or tag in the history: the loaded entry that carries it, else the tag's
// target, else the first entry of a one-commit page read at that reference.
import type { HistoryEntry } from '../../session/history/historyEntries';

export interface RevealDependencies {
  repoId: string;
  entries(): HistoryEntry[];
  historyRepoId(): string | null;
  currentRevision(): string | null;
  subscribe(repoId: string, revision: string): Promise<void>;
  jumpToDate(seconds: number): Promise<void>;
  requestRevealRef(ref: string, options: { commitId: string; allowScopeExpand: true }): void;
  fetchPage(args: { repoId: string; limit: 1; revision: string }): Promise<unknown>;
  /** Loads the next page of the shown history; false when nothing more came. */
  loadMore?(): Promise<boolean>;
}

// A jump by date lists the newest commits since that date, so a commit behind a page of newer ones
// is still not loaded after it: the history is paged on towards it, this many pages at most.
export const REVEAL_PAGE_LIMIT = 50;

export type RevealOutcome = { kind: 'missing' } | { kind: 'failed' } | { kind: 'revealed'; commitId: string };

const shortOf = (ref: string) => ref.replace(/^refs\/(heads|remotes|tags)\//, '');

function firstPageEntry(reply: unknown): { id: string; seconds?: number } | undefined {
  const list = Array.isArray(reply) ? reply : Array.isArray((reply as { entries?: unknown[] })?.entries) ? (reply as { entries: unknown[] }).entries : [];
  const first = list[0] as Record<string, unknown> | undefined;
  if (!first || typeof first.commit_id !== 'string' || !first.commit_id) return undefined;
  return { id: first.commit_id, seconds: typeof first.timestamp === 'number' ? first.timestamp : undefined };
}

export async function revealRefInHistory(ref: string | undefined, target: string | undefined, deps: RevealDependencies): Promise<RevealOutcome> {
  if (!ref) return { kind: 'missing' };
  const entries = deps.entries();
  const short = shortOf(ref);
  let commitId: string | undefined;
  let seconds: number | undefined;
  const carrying = entries.find((entry) => entry.refs.some((name) => name === ref || shortOf(name) === short));
  if (carrying) {
    commitId = carrying.id;
    seconds = Math.floor(carrying.timestamp / 1000);
  } else if (target) {
    const loaded = entries.find((entry) => entry.id === target);
    commitId = loaded?.id ?? target;
    if (loaded) seconds = Math.floor(loaded.timestamp / 1000);
  } else {
    try {
      const first = firstPageEntry(await deps.fetchPage({ repoId: deps.repoId, limit: 1, revision: ref }));
      commitId = first?.id;
      seconds = first?.seconds;
    } catch {
      commitId = undefined;
    }
  }
  if (!commitId) return { kind: 'failed' };
  if (deps.historyRepoId() !== deps.repoId || deps.currentRevision() !== 'ALL') await deps.subscribe(deps.repoId, 'ALL');
  const loaded = () => deps.entries().some((entry) => entry.id === commitId);
  if (seconds !== undefined && !loaded()) await deps.jumpToDate(seconds);
  for (let page = 0; deps.loadMore && page < REVEAL_PAGE_LIMIT && !loaded(); page += 1) {
    if (!(await deps.loadMore())) break;
  }
  deps.requestRevealRef(ref, { commitId, allowScopeExpand: true });
  return { kind: 'revealed', commitId };
}
