// Starting the stores on a repository that became the shown one, and the bookkeeping around it:
// the cache of sessions by path key, the HEAD callback and the latest restore point.
import { errorToText } from '../bridge/summaries';
import { normalizeRepoPathKey } from '../shared/repoPaths/pathKey';
import type { Remote, RepoSessionState, RestorePointRecord, SessionParticipants } from './sessionTypes';
import { copyRemotes } from './sessionRemotes';

export interface CachedSession {
  repoId: string;
  path: string;
  head: string | null;
  remotes: Remote[];
}

export interface SessionCore {
  get(): RepoSessionState;
  set(patch: Partial<RepoSessionState>): void;
  call<T>(command: string, args: Record<string, unknown>): Promise<T>;
  parts: SessionParticipants;
  sessions: Map<string, CachedSession>;
  /** Whether an open started as `mine` is still the latest one. */
  current(mine: number): boolean;
}

export function createSessionStart({ get, set, call, parts, sessions, current }: SessionCore) {
  function cacheSession(): void {
    const { repoId, path, head, remotes } = get();
    if (repoId && path) sessions.set(normalizeRepoPathKey(path), { repoId, path, head, remotes: copyRemotes(remotes) });
  }

  function headCallback(mine: number, repoId: string, path: string, strict: boolean) {
    return (head: string) => {
      if (!current(mine) || head === get().head) return;
      if (strict && (get().repoId !== repoId || normalizeRepoPathKey(get().path) !== normalizeRepoPathKey(path))) return;
      set({ head });
      cacheSession();
      parts.requestRefresh(repoId).catch((error) => {
        if (current(mine)) set({ lastError: errorToText(error) });
      });
    };
  }

  async function readCheckpoint(repoId: string, swallow: boolean): Promise<RestorePointRecord | null> {
    try {
      const record = (await call<RestorePointRecord | null>('rpc_get_latest_rebase_checkpoint', { repoId })) ?? null;
      if (get().repoId === repoId) {
        set({ rebaseCheckpoint: record });
        const path = get().path;
        if (path && record) parts.rememberCheckpoint(path, record);
      }
      return record;
    } catch (error) {
      if (get().repoId === repoId) set({ rebaseCheckpoint: null, lastError: errorToText(error) });
      if (swallow) return null;
      throw error;
    }
  }

  async function startSession(mine: number, repoId: string, path: string, strictHead: boolean): Promise<void> {
    parts.rememberHistoryRepoPath(repoId, path);
    const streams = Promise.all([
      parts.subscribeStatus(repoId, headCallback(mine, repoId, path, strictHead)),
      parts.subscribeHistory(repoId, parts.initialHistoryRevision(repoId, path)),
    ]);
    // The sidebar's lists load beside the history's first page, not after it: on a large
    // history the core answers the subscription only once it has the listing's whole order. They
    // wait for the reference fingerprint, so that a change made while they are read is polled.
    void parts
      .historyFingerprintTaken(repoId)
      .then((): Promise<PromiseSettledResult<unknown>[]> | [] => {
        if (!current(mine)) return [];
        return Promise.allSettled<Promise<unknown>[]>([...parts.loadRepositoryStores(repoId), readCheckpoint(repoId, true)]);
      })
      .then((results) => {
        const failed = results.find((result): result is PromiseRejectedResult => result.status === 'rejected');
        if (failed && current(mine)) set({ lastError: errorToText(failed.reason) });
      });
    await streams;
  }

  /** Same repository under another spelling: only the path text changes. */
  function sameShown(path: string): boolean {
    const state = get();
    if (!state.repoId || normalizeRepoPathKey(state.path) !== normalizeRepoPathKey(path)) return false;
    if (state.path !== path || state.lastError !== null) set({ path, lastError: null });
    return true;
  }

  return { cacheSession, readCheckpoint, startSession, sameShown };
}
