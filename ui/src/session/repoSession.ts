// The repository open now: opening, initialising, re-activating a tab and closing fan out to the
// other stores. A generation counter orders overlapping opens: an open overtaken by another open
// or a close changes nothing afterwards. Sessions are cached by path key, so one repository
// spelled two ways is one session.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { formatMessage } from '../shared/messages';
import { callCommand } from '../bridge/bridge';
import { errorToText } from '../bridge/summaries';
import { useToastStore } from '../shared/notices/toastStore';
import { buildActionRecovery, withInitRepositoryAction } from '../shared/recovery/buildRecovery';
import { markActionHandled, type HandledError } from '../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../shared/recovery/recoveryStore';
import type { RepoActionId } from '../shared/recovery/actions';
import { refreshScheduler } from '../shared/refresh/scheduler';
import { normalizeRepoPathKey } from '../shared/repoPaths/pathKey';
import { createHistoryOperations, type HistoryOperationParts, type HistoryOperations } from './historyOperations';

export const PATH_REQUIRED_MESSAGE = 'Path is required.';

export interface Remote {
  name: string;
  urls: string[];
}

export interface RestorePointRecord {
  [field: string]: unknown;
}

/** What the session store drives in the other stores. */
export interface SessionParticipants {
  subscribeStatus(repoId: string, onHeadRef: (head: string) => void): Promise<void>;
  subscribeHistory(repoId: string, revision: string): Promise<void>;
  rememberHistoryRepoPath(repoId: string, path: string): void;
  initialHistoryRevision(repoId: string, path: string): string;
  /** Starts the per-repository loads; each promise settles on its own. */
  loadRepositoryStores(repoId: string): Array<Promise<unknown>>;
  clearRepositoryStores(options: { awaitStatus: boolean }): Promise<void>;
  resetViewState(options: { clearTagsAndStashes: boolean }): void;
  requestRefresh(repoId: string): Promise<void>;
  rememberCheckpoint(path: string, record: RestorePointRecord): void;
  afterInit(path: string, repoId: string | null): void;
  closeTabOf(path: string): void;
}

export interface RepoSessionState extends HistoryOperations {
  repoId: string | null;
  path: string | null;
  head: string | null;
  remotes: Remote[];
  rebaseCheckpoint: RestorePointRecord | null;
  lastError: string | null;
  open(path: string): Promise<void>;
  init(path: string): Promise<void>;
  activateCachedSession(repoId: string | null | undefined, path: string): Promise<void>;
  close(): Promise<void>;
  loadRebaseCheckpoint(): Promise<RestorePointRecord | null>;
  addRemote(remote: Remote): void;
  renameRemote(oldName: string, newName: string): void;
  updateRemoteUrl(name: string, url: string, options?: { pushUrl?: boolean; clearPushUrl?: boolean }): void;
  removeRemote(name: string): void;
}

interface OpenReply {
  repo_id?: string;
  head?: string;
  remotes?: Array<{ name?: string; urls?: string[] }>;
}

export interface FailureReport {
  action: RepoActionId;
  error: unknown;
  target?: string | null;
  summary?: string | null;
  resetMode?: string | null;
}

const actionLabel = (action: RepoActionId) =>
  action === 'repo-open' ? 'Open repository' : action === 'cherry-pick' ? 'Cherry-pick' : action.charAt(0).toUpperCase() + action.slice(1);

export interface SessionOptions {
  call?: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  participants: SessionParticipants;
  operations: HistoryOperationParts;
}

export function createRepoSession(options: SessionOptions): {
  useRepo: UseBoundStore<StoreApi<RepoSessionState>>;
  reportRepoActionFailure(input: FailureReport): HandledError;
} {
  const call = options.call ?? (<T>(command: string, args: Record<string, unknown>) => callCommand<T>(command, args));
  const parts = options.participants;
  const sessions = new Map<string, { repoId: string; path: string; head: string | null; remotes: Remote[] }>();
  let generation = 0;

  const copyRemotes = (remotes: Remote[]) => remotes.map((remote) => ({ name: remote.name, urls: [...remote.urls] }));
  const mapRemotes = (remotes: OpenReply['remotes']): Remote[] =>
    (remotes ?? []).map((remote) => ({ name: String(remote.name ?? ''), urls: Array.isArray(remote.urls) ? remote.urls.map(String) : [] }));

  function reportRepoActionFailure(input: FailureReport): HandledError {
    const guarded = guardBridgeFailure(input.error, actionLabel(input.action));
    if (guarded) return guarded;
    const failure = {
      action: input.action,
      error: input.error,
      currentRef: useRepo.getState().head,
      targetRef: input.target,
      targetSummary: input.summary,
      ...(input.resetMode ? { resetMode: input.resetMode } : {}),
    };
    const spec = buildActionRecovery(failure);
    if (spec.scenario === 'invalid-repo' && input.action === 'repo-open' && input.target) {
      const target = input.target;
      useRecoveryDialog.getState().open(withInitRepositoryAction(spec, () => useRepo.getState().init(target)));
    } else {
      useRecoveryDialog.getState().openFromFailure(failure);
    }
    return markActionHandled(input.error);
  }

  const useRepo: UseBoundStore<StoreApi<RepoSessionState>> = create<RepoSessionState>()((set, get) => {
    const current = (mine: number) => mine === generation;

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
      await Promise.all([
        parts.subscribeStatus(repoId, headCallback(mine, repoId, path, strictHead)),
        parts.subscribeHistory(repoId, parts.initialHistoryRevision(repoId, path)),
      ]);
      if (!current(mine)) return;
      const loads = [...parts.loadRepositoryStores(repoId), readCheckpoint(repoId, true)];
      void Promise.allSettled(loads).then((results) => {
        const failed = results.find((result): result is PromiseRejectedResult => result.status === 'rejected');
        if (failed && current(mine)) set({ lastError: errorToText(failed.reason) });
      });
    }

    /** Same repository under another spelling: only the path text changes. */
    function sameShown(path: string): boolean {
      const state = get();
      if (!state.repoId || normalizeRepoPathKey(state.path) !== normalizeRepoPathKey(path)) return false;
      if (state.path !== path || state.lastError !== null) set({ path, lastError: null });
      return true;
    }

    const operations = createHistoryOperations(
      {
        call,
        state: () => get(),
        update: (patch) => set(patch),
        readCheckpoint: (repoId) => readCheckpoint(repoId, true),
        report: reportRepoActionFailure,
        errorText: errorToText,
      },
      options.operations,
    );

    const api: RepoSessionState = {
      ...operations,
      repoId: null,
      path: null,
      head: null,
      remotes: [],
      rebaseCheckpoint: null,
      lastError: null,

      async open(rawPath) {
        const path = rawPath.trim();
        if (!path) {
          set({ lastError: PATH_REQUIRED_MESSAGE });
          return;
        }
        if (sameShown(path)) return;
        const mine = ++generation;
        parts.resetViewState({ clearTagsAndStashes: true });
        try {
          const reply = await call<OpenReply>('rpc_repo_open', { path });
          if (!current(mine)) return;
          const repoId = reply?.repo_id || null;
          set({ repoId, head: reply?.head || null, remotes: mapRemotes(reply?.remotes), rebaseCheckpoint: null, path, lastError: null });
          if (repoId) cacheSession();
          if (repoId) {
            await startSession(mine, repoId, path, false);
          } else {
            set({ remotes: [], rebaseCheckpoint: null });
            await parts.clearRepositoryStores({ awaitStatus: true });
          }
        } catch (error) {
          if (!current(mine)) return;
          set({ lastError: errorToText(error), repoId: null, head: null, remotes: [], rebaseCheckpoint: null });
          await parts.clearRepositoryStores({ awaitStatus: true });
          throw reportRepoActionFailure({ action: 'repo-open', error, target: path });
        }
      },

      async init(rawPath) {
        const path = rawPath.trim();
        if (!path) {
          set({ lastError: PATH_REQUIRED_MESSAGE });
          return;
        }
        parts.resetViewState({ clearTagsAndStashes: true });
        let reply: OpenReply;
        try {
          reply = await call<OpenReply>('rpc_repo_init', { path });
        } catch (error) {
          set({ lastError: errorToText(error) });
          throw reportRepoActionFailure({ action: 'repo-open', error, target: path });
        }
        await get().open(path);
        if (normalizeRepoPathKey(get().path) !== normalizeRepoPathKey(path)) return;
        if (!get().head && reply?.head) set({ head: reply.head });
        parts.afterInit(path, get().repoId);
        useToastStore
          .getState()
          .success(formatMessage({ id: 'app.repoPicker.toast.initialized', defaultMessage: 'Initialized repository in {path}.' }, { path }));
      },

      async activateCachedSession(repoId, rawPath) {
        if (!repoId) return get().open(rawPath);
        const path = rawPath.trim();
        if (!path) {
          set({ lastError: PATH_REQUIRED_MESSAGE });
          return;
        }
        if (get().repoId === repoId && sameShown(path)) return;
        const mine = ++generation;
        const cached = sessions.get(normalizeRepoPathKey(path));
        parts.resetViewState({ clearTagsAndStashes: false });
        const mineCached = cached && cached.repoId === repoId ? cached : undefined;
        set({ repoId, path, head: mineCached?.head ?? null, remotes: mineCached ? copyRemotes(mineCached.remotes) : [], rebaseCheckpoint: null });
        cacheSession();
        try {
          await startSession(mine, repoId, path, true);
        } catch (error) {
          if (!current(mine)) return;
          if (get().repoId === repoId && normalizeRepoPathKey(get().path) === normalizeRepoPathKey(path)) set({ lastError: errorToText(error) });
          else await get().open(path);
        }
      },

      async close() {
        ++generation;
        const path = get().path;
        if (path) parts.closeTabOf(path);
        set({ repoId: null, path: null, head: null, remotes: [], rebaseCheckpoint: null, lastError: null });
        await parts.clearRepositoryStores({ awaitStatus: false });
      },

      async loadRebaseCheckpoint() {
        const repoId = get().repoId;
        if (!repoId) {
          set({ rebaseCheckpoint: null });
          return null;
        }
        return readCheckpoint(repoId, false);
      },

      addRemote(remote) {
        if (get().remotes.some((existing) => existing.name === remote.name)) return;
        set({ remotes: [...get().remotes, { name: remote.name, urls: [...remote.urls] }] });
        cacheSession();
      },

      renameRemote(oldName, newName) {
        set({ remotes: get().remotes.map((remote) => (remote.name === oldName ? { ...remote, name: newName } : remote)) });
        cacheSession();
      },

      updateRemoteUrl(name, url, { pushUrl = false, clearPushUrl = false } = {}) {
        set({
          remotes: get().remotes.map((remote) => {
            if (remote.name !== name) return remote;
            const [fetchUrl, oldPush] = remote.urls;
            if (pushUrl || clearPushUrl) {
              if (clearPushUrl || !url || url === fetchUrl) return { ...remote, urls: fetchUrl ? [fetchUrl] : [] };
              return { ...remote, urls: fetchUrl ? [fetchUrl, url] : [url] };
            }
            return { ...remote, urls: oldPush && oldPush !== url ? [url, oldPush] : [url] };
          }),
        });
        cacheSession();
      },

      removeRemote(name) {
        set({ remotes: get().remotes.filter((remote) => remote.name !== name) });
        cacheSession();
      },
    };
    return api;
  });

  return { useRepo, reportRepoActionFailure };
}

/** Stores that later join the session register here; until then they are simply not driven. */
export interface SessionStoreParticipant {
  load?(repoId: string): Promise<unknown>;
  clear(): unknown;
}

export function createSessionRegistry() {
  const members = new Set<SessionStoreParticipant>();
  return {
    register(member: SessionStoreParticipant) {
      members.add(member);
      return () => void members.delete(member);
    },
    members: () => [...members],
  };
}

export const sessionRegistry = createSessionRegistry();
export const requestSessionRefresh = (repoId: string) =>
  refreshScheduler.requestRepoRefresh(repoId, { history: true, reflog: true, branches: true, sync: true });
