// Operations of the session store that move HEAD or rewrite history. They share one shape: call
// the application, re-read the latest restore point, ask for a refresh of what changed, and on
// failure refresh status first when git reports a conflict (the merge workspace reads it), then
// open the recovery dialog.
import type { RepoActionId } from '../shared/recovery/actions';
import { isConflictError, isOverwriteError } from '../shared/recovery/failureKinds';
import { isActionHandled, type HandledError } from '../shared/recovery/handled';
import type { RefreshFlags } from '../shared/refresh/scheduler';
import { DISCARD_ALL_ROUNDS, notDiscardedText } from './status/discardWorkingTree';
import { shortRefName } from './refs/refNames';
import type { ChangeRecord } from './status/changeRecords';
import { formatMessage } from '../shared/messages';
import { logFailure } from '../shared/notices/failures';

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

export const NO_REPO_REBASE_MESSAGE = 'Open a repository before starting an interactive rebase.';
export const NO_REPO_UNDO_MESSAGE = 'Open a repository before undoing a Quarn restore point.';
export const NO_REPO_REDO_MESSAGE = 'Open a repository before redoing a Quarn restore point.';

/** "Ostrel safety stash before <action> <target>", the target in its short form. */
export function safetyStashName(action: string, target: string): string {
  return `Ostrel safety stash before ${action} ${shortRefName(target)}`;
}

/** The failure action a restore point's operation is reported under. */
export function restorePointAction(operation: unknown): RepoActionId {
  if (operation === 'cherry-pick' || operation === 'revert' || operation === 'reset' || operation === 'merge') return operation;
  return 'rebase';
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

const HISTORY_CHANGE: RefreshFlags = { history: true, reflog: true, branches: true, sync: true };

export function createHistoryOperations(session: SessionAccess, parts: HistoryOperationParts): HistoryOperations {
  const { call } = session;

  function refreshAfter(repoId: string, flags: RefreshFlags): void {
    parts.requestRefresh(repoId, flags).catch((error) => session.update({ lastError: session.errorText(error) }));
  }

  async function historyChanged(repoId: string): Promise<RestorePoint | null> {
    const point = await session.readCheckpoint(repoId);
    refreshAfter(repoId, HISTORY_CHANGE);
    return point;
  }

  async function failed(repoId: string, action: RepoActionId, target: string | null, error: unknown): Promise<never> {
    const text = session.errorText(error);
    if (isConflictError(error)) {
      const status = parts.status();
      if (status.repoId === repoId) await status.refresh().catch(logFailure('Refreshing the status after a conflict failed'));
    }
    session.update({ lastError: text });
    throw session.report({ action, error, target });
  }

  /**
   * The interactive rebase puts the branch back itself when a step conflicts; the conflict
   * recovery would send the user to resolve files that are no longer in conflict.
   */
  async function rolledBack(repoId: string, error: unknown): Promise<boolean> {
    if (!isConflictError(error)) return false;
    try {
      const state = await call<{ active?: boolean } | null>('rpc_git_get_conflict_state', { repoId });
      return state?.active === false;
    } catch {
      return false;
    }
  }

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

  async function moveRestorePoint(command: string, side: 'before_commit' | 'after_commit', noRepoMessage: string): Promise<RestorePoint | null> {
    const { repoId, path, rebaseCheckpoint } = session.state();
    if (!repoId) throw new Error(noRepoMessage);
    let reply: RestorePoint | null;
    try {
      reply = (await call<RestorePoint | null>(command, { repoId })) ?? null;
    } catch (error) {
      const target = typeof rebaseCheckpoint?.[side] === 'string' ? (rebaseCheckpoint[side] as string) : null;
      return failed(repoId, restorePointAction(rebaseCheckpoint?.operation), target, error);
    }
    if (session.state().repoId === repoId) {
      session.update({ rebaseCheckpoint: reply });
      if (path && reply) parts.rememberCheckpoint(path, reply);
    }
    refreshAfter(repoId, HISTORY_CHANGE);
    return reply;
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

    async rebaseOnto(upstream) {
      const repoId = session.state().repoId;
      if (!repoId) return null;
      try {
        await call('rpc_git_rebase', { repoId, upstream });
      } catch (error) {
        return failed(repoId, 'rebase', upstream, error);
      }
      return historyChanged(repoId);
    },

    async previewInteractiveRebase(startCommit) {
      const repoId = session.state().repoId;
      if (!repoId) throw new Error(NO_REPO_REBASE_MESSAGE);
      try {
        return await call('rpc_preview_interactive_rebase', { repoId, startCommit });
      } catch (error) {
        return failed(repoId, 'rebase', startCommit, error);
      }
    },

    async startInteractiveRebase(startCommit, steps) {
      const repoId = session.state().repoId;
      if (!repoId) throw new Error(NO_REPO_REBASE_MESSAGE);
      try {
        await call('rpc_start_interactive_rebase', { repoId, startCommit, steps });
      } catch (error) {
        if (await rolledBack(repoId, error)) {
          const text = session.errorText(error);
          session.update({ lastError: text });
          // git's hints tell how to continue a stopped pick, which no longer applies here.
          const reason = /(?:error|fatal): (.*?)(?:\\n|\n|\)"|$)/.exec(text)?.[1]?.trim() || text;
          throw new Error(
            formatMessage(
              {
                id: 'interactiveRebase.error.rolledBack',
                defaultMessage: 'The rebase stopped at a conflict and was rolled back: the branch, index and files are as they were. Git says: {error}',
              },
              { error: reason },
            ),
          );
        }
        return failed(repoId, 'rebase', startCommit, error);
      }
      return historyChanged(repoId);
    },

    undoLatestRebase: () => moveRestorePoint('rpc_undo_latest_rebase', 'before_commit', NO_REPO_UNDO_MESSAGE),
    redoLatestRebase: () => moveRestorePoint('rpc_redo_latest_rebase', 'after_commit', NO_REPO_REDO_MESSAGE),

    cherryPick: (commit, options) => pick('rpc_git_cherry_pick', 'cherry-pick', commit, options),
    revertCommit: (commit, options) => pick('rpc_git_revert', 'revert', commit, options),
    cherryPickBatch: (commits) => batch('rpc_git_cherry_pick', 'cherry-pick', commits),
    revertBatch: (commits) => batch('rpc_git_revert', 'revert', commits),

    async resetToCommit(target, mode = 'mixed', options = {}) {
      const repoId = session.state().repoId;
      if (!repoId) return;
      let stashed = false;
      try {
        if (options.createSafetyStash) {
          const status = parts.status();
          let dirty = status.repoId === repoId && status.changeCount > 0;
          if (status.repoId === repoId) {
            try {
              await status.refresh();
              dirty = parts.status().changeCount > 0;
            } catch {
              // The count from before the refresh decides.
            }
          }
          if (dirty) {
            const word = mode === 'hard' ? 'hard reset' : mode === 'soft' ? 'soft reset' : 'reset';
            await parts.createStash(repoId, safetyStashName(word, options.targetLabel || target), true);
            stashed = true;
          }
        }
        await call('rpc_git_reset', { repoId, target, mode });
      } catch (error) {
        session.update({ lastError: session.errorText(error) });
        if (isActionHandled(error)) throw error; // the stash store already showed its failure
        throw session.report({ action: 'reset', error, target, resetMode: mode });
      }
      await session.readCheckpoint(repoId);
      refreshAfter(repoId, { status: true, ...HISTORY_CHANGE, ...(stashed ? { stashes: true } : {}) });
    },

    async discardAllLocalChanges(repoId) {
      const status = parts.status();
      const shown = status.repoId === repoId;
      let records: ChangeRecord[];
      try {
        records = await parts.fetchStatusChanges(repoId);
      } catch (error) {
        const fallback = shown ? parts.shownChanges() : [];
        if (fallback.length === 0) throw error;
        records = fallback;
      }
      // The list can be older than the last write to the tree (a status answer may be shared for a
      // moment): the status is read again after each round, and what is still there is discarded
      // in the next one. What a last look still finds is reported, never left in silence.
      const discarded = new Set<string>();
      for (let round = 0; ; round += 1) {
        const tracked = [...new Set(records.filter((record) => record.tracked !== false).map((record) => record.path))];
        const untracked = [...new Set(records.filter((record) => record.tracked === false).map((record) => record.path))];
        if (tracked.length === 0 && untracked.length === 0) break;
        if (round === DISCARD_ALL_ROUNDS) throw new Error(notDiscardedText([...tracked, ...untracked]));
        if (tracked.length > 0) await call('rpc_git_restore_paths', { repoId, paths: tracked, staged: true, worktree: true });
        if (untracked.length > 0) {
          await call('rpc_repo_delete_paths', { repoId, paths: untracked, recursive: true });
          parts.refreshTree();
        }
        for (const path of [...tracked, ...untracked]) discarded.add(path);
        records = await parts.fetchStatusChanges(repoId);
      }
      const paths = [...discarded];
      parts.closeActiveDiffFor(paths);
      if (shown) parts.removeStatusPaths(repoId, paths);
      return {
        async refreshActiveStatus() {
          if (shown) await parts.status().refresh().catch(logFailure('Refreshing the status failed'));
        },
      };
    },
  };
  return operations;
}
