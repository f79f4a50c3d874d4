// The operations that rebase, and the undo and redo of the latest restore point.
import { formatMessage } from '../shared/messages';
import type { HistoryOperationParts, HistoryOperations, RestorePoint, SessionAccess } from './historyOperationTypes';
import { NO_REPO_REBASE_MESSAGE, NO_REPO_REDO_MESSAGE, NO_REPO_UNDO_MESSAGE, restorePointAction } from './historyOperationNames';
import { HISTORY_CHANGE, type createOperationSteps } from './historyOperationSteps';

type RebaseOperations = Pick<HistoryOperations, 'rebaseOnto' | 'previewInteractiveRebase' | 'startInteractiveRebase' | 'undoLatestRebase' | 'redoLatestRebase'>;

/** What a rolled-back interactive rebase says: git's own reason, without its hints on going on. */
export function rolledBackText(text: string): string {
  // git's hints tell how to continue a stopped pick, which no longer applies here.
  const reason = /(?:error|fatal): (.*?)(?:\\n|\n|\)"|$)/.exec(text)?.[1]?.trim() || text;
  return formatMessage(
    {
      id: 'interactiveRebase.error.rolledBack',
      defaultMessage: 'The rebase stopped at a conflict and was rolled back: the branch, index and files are as they were. Git says: {error}',
    },
    { error: reason },
  );
}

export function createRebaseOperations(
  session: SessionAccess,
  parts: HistoryOperationParts,
  { refreshAfter, historyChanged, failed, rolledBack }: ReturnType<typeof createOperationSteps>,
): RebaseOperations {
  const { call } = session;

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

  return {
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
          throw new Error(rolledBackText(text));
        }
        return failed(repoId, 'rebase', startCommit, error);
      }
      return historyChanged(repoId);
    },

    undoLatestRebase: () => moveRestorePoint('rpc_undo_latest_rebase', 'before_commit', NO_REPO_UNDO_MESSAGE),
    redoLatestRebase: () => moveRestorePoint('rpc_redo_latest_rebase', 'after_commit', NO_REPO_REDO_MESSAGE),
  };
}
