// Operations of the session store that move HEAD or rewrite history. They share one shape: call
// the application, re-read the latest restore point, ask for a refresh of what changed, and on
// failure refresh status first when git reports a conflict (the merge workspace reads it), then
// open the recovery dialog.
import type { RepoActionId } from '../shared/recovery/actions';
import { isOverwriteError } from '../shared/recovery/failureKinds';
import type { HandledError } from '../shared/recovery/handled';
import type { RefreshFlags } from '../shared/refresh/scheduler';
import { createOperationSteps, HISTORY_CHANGE } from './historyOperationSteps';
import { createRebaseOperations } from './rebaseOperations';
import type { ChangeRecord } from './status/changeRecords';
import { createWorkDroppingOperations } from './workDroppingOperations';

export { NO_REPO_REBASE_MESSAGE, NO_REPO_REDO_MESSAGE, NO_REPO_UNDO_MESSAGE, restorePointAction, safetyStashName } from './historyOperationNames';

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

export function createHistoryOperations(session: SessionAccess, parts: HistoryOperationParts): HistoryOperations {
  const { call } = session;
  const steps = createOperationSteps(session, parts);
  const { refreshAfter, historyChanged, failed } = steps;

  async function pick(command: string, action: RepoActionId, commit: string, options: PickOptions = {}): Promise<void> {
    const repoId = session.state().repoId;
    if (!repoId) return;
    const noCommit = options.noCommit ?? false;
    try {
      await call(command, { repoId, commit, noCommit, mainline: options.mainline ?? 0 });
    } catch (error) {
      return failed(repoId, action, commit, error);
    }
    if (noCommit) refreshAfter(repoId, HISTORY_CHANGE);
    else await historyChanged(repoId);
  }

  async function batch(command: string, action: RepoActionId, commits: string[]): Promise<void> {
    const repoId = session.state().repoId;
    if (!repoId || commits.length === 0) return;
    try {
      await call(command, { repoId, commit: '', noCommit: false, mainline: 0, commits: [...commits] });
    } catch (error) {
      return failed(repoId, action, commits[commits.length - 1], error);
    }
    await historyChanged(repoId);
  }

  const operations: HistoryOperations = {
    async checkout(target, options = {}) {
      const repoId = session.state().repoId;
      if (!repoId) return;
      const { autoStash, enableHooks } = parts.checkoutSettings();
      try {
        await call('rpc_repo_checkout', {
          repoId,
          target,
          force: options.force ?? false,
          createBranch: options.createBranch ?? false,
          autoStash,
          enableHooks,
        });
      } catch (error) {
        if (isOverwriteError(error)) {
          session.update({ lastError: session.errorText(error) });
          throw parts.openCheckoutOverwriteRecovery({ repoId, target, options, error, operations });
        }
        return failed(repoId, 'checkout', target, error);
      }
      parts.setCheckoutHint(target);
      if (target.startsWith('refs/heads/') || target.startsWith('refs/tags/')) {
        parts.revealRef(target);
        session.update({ head: target, lastError: null });
      } else {
        parts.revealCommit(target);
      }
      refreshAfter(repoId, { status: true, ...HISTORY_CHANGE });
    },

    cherryPick: (commit, options) => pick('rpc_git_cherry_pick', 'cherry-pick', commit, options),
    revertCommit: (commit, options) => pick('rpc_git_revert', 'revert', commit, options),
    cherryPickBatch: (commits) => batch('rpc_git_cherry_pick', 'cherry-pick', commits),
    revertBatch: (commits) => batch('rpc_git_revert', 'revert', commits),
    ...createRebaseOperations(session, parts, steps),
    ...createWorkDroppingOperations(session, parts, steps),
  };
  return operations;
}
