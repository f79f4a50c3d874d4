// Operations of the session store that move HEAD or rewrite history. They share one shape: call
// the application, re-read the latest restore point, ask for a refresh of what changed, and on
// failure refresh status first when git reports a conflict (the merge workspace reads it), then
// open the recovery dialog.
import type { RepoActionId } from '../shared/recovery/actions';
import { isOverwriteError } from '../shared/recovery/failureKinds';
import { createOperationSteps, HISTORY_CHANGE } from './historyOperationSteps';
import type { HistoryOperationParts, HistoryOperations, PickOptions, SessionAccess } from './historyOperationTypes';
import { createRebaseOperations } from './rebaseOperations';
import { createWorkDroppingOperations } from './workDroppingOperations';

export { NO_REPO_REBASE_MESSAGE, NO_REPO_REDO_MESSAGE, NO_REPO_UNDO_MESSAGE, restorePointAction, safetyStashName } from './historyOperationNames';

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
