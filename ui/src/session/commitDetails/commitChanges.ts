// The inspector's message, author and changed files of a commit, the files a page at a time.
// Replies for commits are cached; the working tree's are read from the status store each time.
import type { StoreApi } from 'zustand';
import { errorToText } from '../../bridge/summaries';
import { WIP_AUTHOR, WIP_NODE_ID, WIP_SUMMARY } from '../history/historyEntries';
import type { Call } from '../refs/referenceStores';
import { formatMessage } from '../../shared/messages';
import type { ChangeRecord } from '../status/changeRecords';
import type { CommitDetailsState, CommitInfo, FileChange } from './commitDetailsTypes';
import { fileChangeFromCommit, fileChangeFromStatus, num } from './fileChanges';
import { RecentMap } from './recentMap';

export const DETAIL_CACHE_LIMIT = 96;
/** How many changed files one request asks for: a huge commit's list arrives as it is scrolled. */
export const CHANGES_PAGE = 1000;

interface DetailReply {
  message?: string;
  author?: string;
  committer?: string;
  timestamp?: number;
  files?: Array<Record<string, unknown>>;
  filesTotal?: number;
}

interface DetailValue {
  info: CommitInfo;
  changes: FileChange[];
  total: number;
}

export interface DetailsLoaderParts {
  call: Call;
  statusChanges: () => ChangeRecord[];
  now: () => number;
  get: StoreApi<CommitDetailsState>['getState'];
  set: StoreApi<CommitDetailsState>['setState'];
}

export function createDetailsLoader({ call, statusChanges, now, get, set }: DetailsLoaderParts) {
  const details = new RecentMap<DetailValue>(DETAIL_CACHE_LIMIT);
  const detailRequests = new Map<string, Promise<DetailValue>>();
  const pageRequests = new Map<string, Promise<void>>();
  const keyOf = (repoId: string, commitId: string, base: string | null) => [repoId, commitId, base ?? ''].join('\0');
  const pageOf = (repoId: string, commitId: string, base: string | null, offset: number) =>
    call<DetailReply>('rpc_commit_details', { repoId, commitSha: commitId, baseCommitSha: base ?? undefined, filesOffset: offset, filesLimit: CHANGES_PAGE });
  const showsCommit = (repoId: string, commitId: string, base: string | null) => {
    const state = get();
    return state.repoId === repoId && state.commitId === commitId && state.baseCommitId === base;
  };

  async function loadDetails(repoId: string, commitId: string, baseCommitId?: string | null): Promise<void> {
    const base = baseCommitId || null;
    const key = keyOf(repoId, commitId, base);
    const wip = commitId === WIP_NODE_ID;
    const cached = wip ? undefined : details.get(key);
    if (cached) {
      set({
        repoId,
        commitId,
        baseCommitId: base,
        changes: cached.changes,
        changesTotal: cached.total,
        commitInfo: cached.info,
        error: null,
        changesLoading: false,
      });
      return;
    }
    const state = get();
    if (showsCommit(repoId, commitId, base) && state.commitInfo) return;
    if (showsCommit(repoId, commitId, base) && state.changesLoading && detailRequests.has(key)) {
      // The request in flight reports its own failure to the call that started it; this one only waits.
      await detailRequests.get(key)!.catch(() => {});
      return;
    }
    set({
      repoId,
      commitId,
      baseCommitId: base,
      changes: [],
      changesTotal: 0,
      commitInfo: null,
      error: null,
      changesLoading: true,
      moreChangesLoading: false,
    });
    if (wip) {
      const changes = statusChanges().map(fileChangeFromStatus);
      if (showsCommit(repoId, commitId, base)) {
        const seconds = Math.floor(now() / 1000);
        set({
          changes,
          changesTotal: changes.length,
          commitInfo: { message: formatMessage(WIP_SUMMARY), author: formatMessage(WIP_AUTHOR), committer: formatMessage(WIP_AUTHOR), timestamp: seconds },
          baseCommitId: null,
          changesLoading: false,
        });
      }
      return;
    }
    let request = detailRequests.get(key);
    if (!request) {
      request = pageOf(repoId, commitId, base, 0).then((reply) => {
        const changes = (reply?.files ?? []).map(fileChangeFromCommit);
        const value = {
          info: { message: reply?.message ?? '', author: reply?.author ?? '', committer: reply?.committer ?? '', timestamp: num(reply?.timestamp) },
          changes,
          total: Math.max(num(reply?.filesTotal), changes.length),
        };
        details.set(key, value);
        return value;
      });
      const settled = request.finally(() => detailRequests.delete(key));
      // Only keeps the clean-up chain from an unhandled rejection: the request's awaiters handle its failure.
      settled.catch(() => {});
      detailRequests.set(key, request);
    }
    try {
      const value = await request;
      if (showsCommit(repoId, commitId, base)) set({ changes: value.changes, changesTotal: value.total, commitInfo: value.info, changesLoading: false });
    } catch (error) {
      console.error('Failed to load commit details', error);
      if (showsCommit(repoId, commitId, base)) set({ changes: [], commitInfo: null, changesLoading: false, error: errorToText(error) });
    }
  }

  async function loadMoreChanges(): Promise<void> {
    const { repoId, commitId, baseCommitId: base, changes, changesTotal, changesLoading } = get();
    if (!repoId || !commitId || changesLoading || changes.length >= changesTotal) return;
    const offset = changes.length;
    const key = keyOf(repoId, commitId, base);
    const pageKey = `${key}\0${offset}`;
    let request = pageRequests.get(pageKey);
    if (!request) {
      set({ moreChangesLoading: true });
      request = pageOf(repoId, commitId, base, offset)
        .then((reply) => {
          const state = get();
          if (!showsCommit(repoId, commitId, base) || state.changes.length !== offset) return;
          const page = (reply?.files ?? []).map(fileChangeFromCommit);
          // A page that brings nothing ends the list where it is, rather than asking again.
          const total = page.length === 0 ? offset : Math.max(num(reply?.filesTotal), offset + page.length);
          const next = [...state.changes, ...page];
          set({ changes: next, changesTotal: total, moreChangesLoading: false });
          const cachedValue = details.get(key);
          if (cachedValue) details.set(key, { ...cachedValue, changes: next, total });
        })
        .catch((error) => {
          console.error('Failed to load commit details', error);
          if (showsCommit(repoId, commitId, base)) set({ moreChangesLoading: false, error: errorToText(error) });
        })
        .finally(() => pageRequests.delete(pageKey));
      pageRequests.set(pageKey, request);
    }
    await request;
  }

  return { loadDetails, loadMoreChanges, clearCache: () => details.clear() };
}
