// Opening, initialising, re-activating and closing the shown repository. Every open takes the
// next generation; an open overtaken by another open or a close changes nothing afterwards.
import { errorToText } from '../bridge/summaries';
import { formatMessage } from '../shared/messages';
import { useToastStore } from '../shared/notices/toastStore';
import type { HandledError } from '../shared/recovery/handled';
import { normalizeRepoPathKey } from '../shared/repoPaths/pathKey';
import type { RepoSessionState } from './sessionTypes';
import type { FailureReport } from './sessionFailures';
import { copyRemotes, mapRemotes, type OpenReplyRemote } from './sessionRemotes';
import type { createSessionStart, SessionCore } from './sessionStart';

export const PATH_REQUIRED_MESSAGE = 'Path is required.';

interface OpenReply {
  repo_id?: string;
  head?: string;
  remotes?: OpenReplyRemote[];
}

type OpeningActions = Pick<RepoSessionState, 'open' | 'init' | 'activateCachedSession' | 'close' | 'loadRebaseCheckpoint'>;

export interface OpeningParts {
  core: SessionCore;
  start: ReturnType<typeof createSessionStart>;
  report(input: FailureReport): HandledError;
  /** Starts a new generation and returns it. */
  next(): number;
}

export function createOpeningActions({ core, start, report, next }: OpeningParts): OpeningActions {
  const { get, set, call, parts, sessions, current } = core;
  return {
    async open(rawPath) {
      const path = rawPath.trim();
      if (!path) {
        set({ lastError: PATH_REQUIRED_MESSAGE });
        return;
      }
      if (start.sameShown(path)) return;
      const mine = next();
      parts.resetViewState({ clearTagsAndStashes: true });
      try {
        const reply = await call<OpenReply>('rpc_repo_open', { path });
        if (!current(mine)) return;
        const repoId = reply?.repo_id || null;
        set({ repoId, head: reply?.head || null, remotes: mapRemotes(reply?.remotes), rebaseCheckpoint: null, path, lastError: null });
        if (repoId) start.cacheSession();
        if (repoId) {
          await start.startSession(mine, repoId, path, false);
        } else {
          set({ remotes: [], rebaseCheckpoint: null });
          await parts.clearRepositoryStores({ awaitStatus: true });
        }
      } catch (error) {
        if (!current(mine)) return;
        set({ lastError: errorToText(error), repoId: null, head: null, remotes: [], rebaseCheckpoint: null });
        await parts.clearRepositoryStores({ awaitStatus: true });
        throw report({ action: 'repo-open', error, target: path });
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
        throw report({ action: 'repo-open', error, target: path });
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
      if (get().repoId === repoId && start.sameShown(path)) return;
      const mine = next();
      const cached = sessions.get(normalizeRepoPathKey(path));
      parts.resetViewState({ clearTagsAndStashes: false });
      const mineCached = cached && cached.repoId === repoId ? cached : undefined;
      set({ repoId, path, head: mineCached?.head ?? null, remotes: mineCached ? copyRemotes(mineCached.remotes) : [], rebaseCheckpoint: null });
      start.cacheSession();
      try {
        await start.startSession(mine, repoId, path, true);
      } catch (error) {
        if (!current(mine)) return;
        if (get().repoId === repoId && normalizeRepoPathKey(get().path) === normalizeRepoPathKey(path)) set({ lastError: errorToText(error) });
        else await get().open(path);
      }
    },

    async close() {
      next();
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
      return start.readCheckpoint(repoId, false);
    },
  };
}
