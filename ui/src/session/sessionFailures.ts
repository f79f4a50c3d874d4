// A failed repository action shown as its recovery dialog; an open of a folder that is no
// repository offers to initialise one there.
import { buildActionRecovery, withInitRepositoryAction } from '../shared/recovery/buildRecovery';
import { markActionHandled, type HandledError } from '../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../shared/recovery/recoveryStore';
import type { RepoActionId } from '../shared/recovery/actions';
import type { RepoSessionState } from './sessionTypes';

export interface FailureReport {
  action: RepoActionId;
  error: unknown;
  target?: string | null;
  summary?: string | null;
  resetMode?: string | null;
}

export const actionLabel = (action: RepoActionId) =>
  action === 'repo-open' ? 'Open repository' : action === 'cherry-pick' ? 'Cherry-pick' : action.charAt(0).toUpperCase() + action.slice(1);

export function createFailureReporter(repo: () => RepoSessionState): (input: FailureReport) => HandledError {
  return (input) => {
    const guarded = guardBridgeFailure(input.error, actionLabel(input.action));
    if (guarded) return guarded;
    const failure = {
      action: input.action,
      error: input.error,
      currentRef: repo().head,
      targetRef: input.target,
      targetSummary: input.summary,
      ...(input.resetMode ? { resetMode: input.resetMode } : {}),
    };
    const spec = buildActionRecovery(failure);
    if (spec.scenario === 'invalid-repo' && input.action === 'repo-open' && input.target) {
      const target = input.target;
      useRecoveryDialog.getState().open(withInitRepositoryAction(spec, () => repo().init(target)));
    } else {
      useRecoveryDialog.getState().openFromFailure(failure);
    }
    return markActionHandled(input.error);
  };
}
