// Undo and redo of the open repository's latest restore point, with the steps every history change
// takes afterwards: keep the reply as the session's restore point, remember it on the repository's
// timeline and refresh history, reflog, branches and sync state.
import { callCommand } from '../bridge/bridge';
import { errorToText } from '../bridge/summaries';
import type { RepoActionId } from '../recovery/actions';
import { requestSessionRefresh } from '../session/repoSession';
import { reportRepoActionFailure, useRepo } from '../session/pageSession';
import { useRecoveryTimeline, type RestorePoint } from '../workspaceTabs/repoTabs';

export type RestoreDirection = 'undo' | 'redo';

const NO_REPOSITORY: Record<RestoreDirection, string> = {
  undo: 'Open a repository before undoing a Quarn restore point.',
  redo: 'Open a repository before redoing a Quarn restore point.',
};

/** The recovery action a failed undo or redo is reported under. */
export function restoreFailureAction(operation: unknown): RepoActionId {
  return operation === 'cherry-pick' || operation === 'revert' || operation === 'reset' || operation === 'merge' ? operation : 'rebase';
}

export async function moveLatestRestorePoint(direction: RestoreDirection): Promise<RestorePoint | null> {
  const { repoId, path, rebaseCheckpoint } = useRepo.getState();
  if (!repoId) throw new Error(NO_REPOSITORY[direction]);
  const command = direction === 'undo' ? 'rpc_undo_latest_rebase' : 'rpc_redo_latest_rebase';
  try {
    const reply = (await callCommand<RestorePoint | null>(command, { repoId })) ?? null;
    if (useRepo.getState().repoId === repoId) {
      useRepo.setState({ rebaseCheckpoint: reply });
      if (path && reply) useRecoveryTimeline.getState().rememberCheckpoint(path, reply);
    }
    requestSessionRefresh(repoId).catch((error) => {
      if (useRepo.getState().repoId === repoId) useRepo.setState({ lastError: errorToText(error) });
    });
    return reply;
  } catch (error) {
    if (useRepo.getState().repoId === repoId) useRepo.setState({ lastError: errorToText(error) });
    const shown = (rebaseCheckpoint ?? {}) as RestorePoint;
    const target = direction === 'undo' ? shown.before_commit : shown.after_commit;
    throw reportRepoActionFailure({ action: restoreFailureAction(shown.operation), error, target: typeof target === 'string' ? target : null });
  }
}
