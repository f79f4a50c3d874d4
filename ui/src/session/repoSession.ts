// The repository open now: opening, initialising, re-activating a tab and closing fan out to the
// other stores. A generation counter orders overlapping opens: an open overtaken by another open
// or a close changes nothing afterwards. Sessions are cached by path key, so one repository
// spelled two ways is one session.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { callCommand } from '../bridge/bridge';
import { errorToText } from '../bridge/summaries';
import type { HandledError } from '../shared/recovery/handled';
import { refreshScheduler } from '../shared/refresh/scheduler';
import { createHistoryOperations } from './historyOperations';
import type { HistoryOperationParts } from './historyOperationTypes';
import { createFailureReporter, type FailureReport } from './sessionFailures';
import { createOpeningActions } from './sessionOpening';
import { createRemoteActions } from './sessionRemotes';
import { createSessionStart, type CachedSession } from './sessionStart';
import type { RepoSessionState, SessionParticipants } from './sessionTypes';

export { PATH_REQUIRED_MESSAGE } from './sessionOpening';
export type { FailureReport } from './sessionFailures';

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
  const sessions = new Map<string, CachedSession>();
  let generation = 0;
  const reportRepoActionFailure = createFailureReporter(() => useRepo.getState());

  const useRepo: UseBoundStore<StoreApi<RepoSessionState>> = create<RepoSessionState>()((set, get) => {
    const current = (mine: number) => mine === generation;
    const core = { get, set, call, parts, sessions, current };
    const start = createSessionStart(core);

    const operations = createHistoryOperations(
      {
        call,
        state: () => get(),
        update: (patch) => set(patch),
        readCheckpoint: (repoId) => start.readCheckpoint(repoId, true),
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
      ...createOpeningActions({ core, start, report: reportRepoActionFailure, next: () => ++generation }),
      ...createRemoteActions(get, set, start.cacheSession),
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
