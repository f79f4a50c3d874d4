// The commit inspector: message, author and changed files of the selected commit and a lazily
// expanded file tree. Replies for commits are cached; the working tree ("WIP") changes with every
// edit, so its listings are never cached, only shared while a request runs.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorToText } from '../../bridge/summaries';
import { WIP_AUTHOR, WIP_NODE_ID, WIP_SUMMARY } from '../history/historyEntries';
import { defaultCall, type Call } from '../refs/referenceStores';
import { formatMessage } from '../../shared/messages';
import type { ChangeRecord } from '../status/changeRecords';
import { useStatus } from '../status/statusStore';

export type FileStatus = 'A' | 'D' | 'R' | 'U' | 'M';

export interface FileChange {
  path: string;
  status: FileStatus;
  additions: number;
  deletions: number;
  binary: boolean;
  /** The old path of a renamed file. */
  fromPath?: string;
}

export interface TreeEntry {
  id: string;
  name: string;
  path: string;
  kind: 'tree' | 'blob';
}

export interface CommitInfo {
  message: string;
  author: string;
  committer: string;
  timestamp: number;
}

export interface CommitDetailsState {
  repoId: string | null;
  commitId: string | null;
  baseCommitId: string | null;
  commitInfo: CommitInfo | null;
  changes: FileChange[];
  /** How many files the commit changed; `changes` holds the first of them, a page at a time. */
  changesTotal: number;
  changesLoading: boolean;
  moreChangesLoading: boolean;
  treePath: string;
  treeEntries: TreeEntry[];
  loadedPaths: Set<string>;
  treeLoading: boolean;
  error: string | null;
  loadDetails(repoId: string, commitId: string, baseCommitId?: string | null): Promise<void>;
  /** Asks for the next page of the shown commit's files, when it has more than are loaded. */
  loadMoreChanges(): Promise<void>;
  loadTree(repoId: string, commitId: string, path?: string): Promise<void>;
  clear(): void;
}

export const DETAIL_CACHE_LIMIT = 96;
/** How many changed files one request asks for: a huge commit's list arrives as it is scrolled. */
export const CHANGES_PAGE = 1000;
export const TREE_CACHE_LIMIT = 192;

const STATUS_LETTERS: Record<string, FileStatus> = { added: 'A', deleted: 'D', renamed: 'R', untracked: 'U' };
const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function fileChangeFromCommit(raw: Record<string, unknown>): FileChange {
  const status = STATUS_LETTERS[String(raw.status ?? '').toLowerCase()] ?? 'M';
  const change: FileChange = {
    path: String(raw.path ?? ''),
    status,
    additions: num(raw.additions),
    deletions: num(raw.deletions),
    binary: raw.binary === true,
  };
  if (typeof raw.fromPath === 'string' && raw.fromPath) change.fromPath = raw.fromPath;
  return change;
}

export function fileChangeFromStatus(record: ChangeRecord): FileChange {
  const status: FileStatus = record.change === 1 ? (record.tracked === false ? 'U' : 'A') : record.change === 3 ? 'D' : record.change === 4 ? 'R' : 'M';
  const change: FileChange = { path: record.path, status, additions: record.additions ?? 0, deletions: record.deletions ?? 0, binary: record.binary === true };
  if (status === 'R' && record.fromPath) change.fromPath = record.fromPath;
  return change;
}

/** A least-recently-used map: a hit moves to the newest position, a full map drops the oldest. */
class RecentMap<V> {
  private readonly entries = new Map<string, V>();
  constructor(private readonly limit: number) {}
  get(key: string): V | undefined {
    const value = this.entries.get(key);
    if (value !== undefined) {
      this.entries.delete(key);
      this.entries.set(key, value);
    }
    return value;
  }
  set(key: string, value: V): void {
    this.entries.delete(key);
    this.entries.set(key, value);
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
  }
  clear(): void {
    this.entries.clear();
  }
}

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

export interface CommitDetailsOptions {
  call?: Call;
  statusChanges?: () => ChangeRecord[];
  now?: () => number;
}

const EMPTY = () => ({
  repoId: null,
  commitId: null,
  baseCommitId: null,
  commitInfo: null,
  changes: [] as FileChange[],
  changesTotal: 0,
  changesLoading: false,
  moreChangesLoading: false,
  treePath: '',
  treeEntries: [] as TreeEntry[],
  loadedPaths: new Set<string>(),
  treeLoading: false,
  error: null,
});

export function createCommitDetailsModule(options: CommitDetailsOptions = {}): { useCommitDetails: UseBoundStore<StoreApi<CommitDetailsState>> } {
  const call = options.call ?? defaultCall;
  const statusChanges = options.statusChanges ?? (() => useStatus.getState().changes);
  const now = options.now ?? Date.now;
  const details = new RecentMap<DetailValue>(DETAIL_CACHE_LIMIT);
  const trees = new RecentMap<TreeEntry[]>(TREE_CACHE_LIMIT);
  const detailRequests = new Map<string, Promise<DetailValue>>();
  const pageRequests = new Map<string, Promise<void>>();
  const keyOf = (repoId: string, commitId: string, base: string | null) => [repoId, commitId, base ?? ''].join('\0');
  const pageOf = (repoId: string, commitId: string, base: string | null, offset: number) =>
    call<DetailReply>('rpc_commit_details', { repoId, commitSha: commitId, baseCommitSha: base ?? undefined, filesOffset: offset, filesLimit: CHANGES_PAGE });
  const treeRequests = new Map<string, Promise<TreeEntry[]>>();

  const useCommitDetails: UseBoundStore<StoreApi<CommitDetailsState>> = create<CommitDetailsState>()((set, get) => {
    const showsCommit = (repoId: string, commitId: string, base: string | null) => {
      const state = get();
      return state.repoId === repoId && state.commitId === commitId && state.baseCommitId === base;
    };

    function mergeListing(path: string, listing: TreeEntry[]): void {
      const byPath = new Map(get().treeEntries.map((entry) => [entry.path, entry]));
      for (const entry of listing) byPath.set(entry.path, entry);
      const treeEntries = [...byPath.values()].sort((a, b) => (a.kind === b.kind ? a.name.localeCompare(b.name) : a.kind === 'tree' ? -1 : 1));
      const loadedPaths = new Set(get().loadedPaths);
      loadedPaths.add(path);
      set({ treeEntries, loadedPaths, treePath: path, treeLoading: false, error: null });
    }

    return {
      ...EMPTY(),

      async loadDetails(repoId, commitId, baseCommitId) {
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
      },

      async loadMoreChanges() {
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
      },

      async loadTree(repoId, commitId, path = '') {
        const state = get();
        const shown = state.repoId === repoId && state.commitId === commitId;
        if (path && shown && state.loadedPaths.has(path)) {
          set({ treeLoading: false });
          return;
        }
        const revision = commitId === WIP_NODE_ID ? 'WIP' : commitId;
        const key = [repoId, revision, path].join('\0');
        const cacheable = revision !== 'WIP';
        if (!shown) set({ repoId, commitId });
        const cached = cacheable ? trees.get(key) : undefined;
        if (cached) {
          if (!path) set({ treeEntries: [], loadedPaths: new Set() });
          mergeListing(path, cached);
          return;
        }
        set(path ? { treeLoading: true, treePath: path } : { treeLoading: true, treeEntries: [], loadedPaths: new Set(), treePath: '' });
        let request = treeRequests.get(key);
        if (!request) {
          request = call<Array<Record<string, unknown>>>('rpc_get_tree_list', { repoId, commitSha: revision, path }).then((reply) => {
            const listing = (Array.isArray(reply) ? reply : []).map((entry) => ({
              id: String(entry.id ?? ''),
              name: String(entry.name ?? ''),
              path: String(entry.path ?? ''),
              kind: entry.kind === 'tree' ? ('tree' as const) : ('blob' as const),
            }));
            if (cacheable) trees.set(key, listing);
            return listing;
          });
          const settled = request.finally(() => treeRequests.delete(key));
          // Only keeps the clean-up chain from an unhandled rejection: the request's awaiters handle its failure.
          settled.catch(() => {});
          treeRequests.set(key, request);
        }
        const current = () => get().repoId === repoId && get().commitId === commitId;
        try {
          const listing = await request;
          if (current()) mergeListing(path, listing);
        } catch (error) {
          console.error('Failed to load tree', error);
          if (current()) set({ treeLoading: false, error: errorToText(error) });
        }
      },

      clear() {
        details.clear();
        trees.clear();
        set(EMPTY());
      },
    };
  });

  return { useCommitDetails };
}

/** The page's commit inspector store. */
export const { useCommitDetails } = createCommitDetailsModule();
