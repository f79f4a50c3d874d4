// The shapes of the history operations: their options, what they reach outside the session store
// and what they read of it, shared by the operations and the parts they are split into.
import type { RepoActionId } from '../shared/recovery/actions';
import type { HandledError } from '../shared/recovery/handled';
import type { RefreshFlags } from '../shared/refresh/scheduler';
import type { ChangeRecord } from './status/changeRecords';

export interface CheckoutOptions {
  force?: boolean;
  createBranch?: boolean;
}

export interface PickOptions {
  noCommit?: boolean;
  mainline?: number;
}

export type ResetMode = 'mixed' | 'soft' | 'hard';

export interface ResetOptions {
  createSafetyStash?: boolean;
  targetLabel?: string;
}

export interface RestorePoint {
  operation?: string;
  before_commit?: string;
  after_commit?: string;
  [field: string]: unknown;
}

export interface StatusView {
  repoId: string | null;
  changeCount: number;
  refresh(): Promise<void>;
}

/** What the operations reach outside the session store. */
export interface HistoryOperationParts {
  requestRefresh(repoId: string, flags: RefreshFlags): Promise<void>;
  status(): StatusView;
  fetchStatusChanges(repoId: string): Promise<ChangeRecord[]>;
  shownChanges(): ChangeRecord[];
  removeStatusPaths(repoId: string, paths: string[]): void;
  createStash(repoId: string, message: string, includeUntracked: boolean): Promise<void>;
  setCheckoutHint(target: string): void;
  revealRef(ref: string): void;
  revealCommit(commit: string): void;
  checkoutSettings(): { autoStash: boolean; enableHooks: boolean };
  /** Opens the recovery for a checkout that would overwrite local changes; returns the error to throw. */
  openCheckoutOverwriteRecovery(input: {
    repoId: string;
    target: string;
    options: CheckoutOptions;
    error: unknown;
    operations: HistoryOperations;
  }): HandledError;
  closeActiveDiffFor(paths: string[]): void;
  refreshTree(): void;
  rememberCheckpoint(path: string, record: RestorePoint): void;
}

/** What the operations read and write of the session store itself. */
export interface SessionAccess {
  call<T>(command: string, args: Record<string, unknown>): Promise<T>;
  state(): { repoId: string | null; path: string | null; head: string | null; rebaseCheckpoint: RestorePoint | null };
  update(patch: { head?: string | null; lastError?: string | null; rebaseCheckpoint?: RestorePoint | null }): void;
  /** The latest restore point, failures swallowed. */
  readCheckpoint(repoId: string): Promise<RestorePoint | null>;
  report(input: { action: RepoActionId; error: unknown; target?: string | null; resetMode?: string | null }): HandledError;
  errorText(error: unknown): string;
}

export interface HistoryOperations {
  checkout(target: string, options?: CheckoutOptions): Promise<void>;
  rebaseOnto(upstream: string): Promise<RestorePoint | null>;
  previewInteractiveRebase(startCommit: string): Promise<unknown>;
  startInteractiveRebase(startCommit: string, steps: unknown[]): Promise<RestorePoint | null>;
  undoLatestRebase(): Promise<RestorePoint | null>;
  redoLatestRebase(): Promise<RestorePoint | null>;
  cherryPick(commit: string, options?: PickOptions): Promise<void>;
  revertCommit(commit: string, options?: PickOptions): Promise<void>;
  cherryPickBatch(commits: string[]): Promise<void>;
  revertBatch(commits: string[]): Promise<void>;
  resetToCommit(target: string, mode?: ResetMode, options?: ResetOptions): Promise<void>;
  discardAllLocalChanges(repoId: string): Promise<{ refreshActiveStatus(): Promise<void> }>;
}
