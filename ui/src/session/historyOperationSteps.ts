// The steps every history operation shares: the refresh of what changed, the latest restore
// point, and the failure path that refreshes status first when git reports a conflict (the merge
// workspace reads it) before the recovery dialog opens.
import { isConflictError } from '../shared/recovery/failureKinds';
import type { RepoActionId } from '../shared/recovery/actions';
import { logFailure } from '../shared/notices/failures';
import type { RefreshFlags } from '../shared/refresh/scheduler';
import type { HistoryOperationParts, RestorePoint, SessionAccess } from './historyOperationTypes';

export const HISTORY_CHANGE: RefreshFlags = { history: true, reflog: true, branches: true, sync: true };

export function createOperationSteps(session: SessionAccess, parts: HistoryOperationParts) {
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

  return { refreshAfter, historyChanged, failed, rolledBack };
}
