// The recovery of a failed submodule action, and the page events that make the submodule list
// and the file tree read again after a submodule change.
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { RepoActionId } from '../../shared/recovery/actions';
import { useRepo } from '../../session/pageSession';

export function openSubmoduleRecovery({ action, error, path, name }: { action: RepoActionId; error: unknown; path: string; name?: string }) {
  useRecoveryDialog.getState().openFromFailure({
    action,
    error,
    currentRef: useRepo.getState().head,
    targetRef: path,
    targetSummary: name && name !== path ? name : null,
  });
}

export const REFRESH_SUBMODULES_EVENT = 'ostrel:refreshSubmodules';
export const REFRESH_TREE_EVENT = 'ostrel:refreshTree';

export function announceSubmoduleChange(): void {
  window.dispatchEvent(new Event(REFRESH_SUBMODULES_EVENT));
  window.dispatchEvent(new Event(REFRESH_TREE_EVENT));
}
