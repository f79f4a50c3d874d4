// The commit panel's stage, unstage and discard calls, wired to the bridge and the page's stores.
import { callCommand } from '../bridge/bridge';
import { useToastStore } from '../shared/notices/toastStore';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import { useRepo } from '../session/pageSession';
import { optimisticallySetStatusPathsStagedForRepo, useStatus } from '../session/status/statusStore';
import { moveChanges, TREE_REFRESH_EVENT, type ChangeActionDependencies, type MoveDirection } from './changeActions';

export function actionDependencies(): ChangeActionDependencies {
  return {
    call: (command, args) => callCommand(command, args),
    setStaged: optimisticallySetStatusPathsStagedForRepo,
    refresh: () => useStatus.getState().refresh(),
    emitTreeRefresh: () => window.dispatchEvent(new Event(TREE_REFRESH_EVENT)),
    success: (message) => useToastStore.getState().success(message),
    error: (message) => useToastStore.getState().error(message),
    failure: (input) => {
      useRecoveryDialog.getState().openFromFailure({ ...input, currentRef: useRepo.getState().head });
    },
  };
}

export const move = (direction: MoveDirection, paths: string[]) => moveChanges(direction, useRepo.getState().repoId, paths, actionDependencies());
