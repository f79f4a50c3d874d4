// The session store's state and what it drives in the other stores, shared by the store and the
// opening, start, remote and failure parts it is built from.
import type { HistoryOperations } from './historyOperationTypes';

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
  /** Settles once the history's reference fingerprint for the repository was read (see subscribeHistory). */
  historyFingerprintTaken(repoId: string): Promise<void>;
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
