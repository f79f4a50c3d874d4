// The common failure path of a reference action: a missing bridge becomes one notice; anything
// else opens the action's recovery. Either way the caller gets the error marked handled.
import { shownRepositoryLinks } from '../../shared/featureLinks/shownRepository';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { buildActionRecovery } from '../../shared/recovery/buildRecovery';
import { markActionHandled, type HandledError } from '../../shared/recovery/handled';
import type { FailureInput, RecoveryAction, RecoverySpec } from '../../shared/recovery/types';

/** The shown repository's head, which recoveries name as the current reference. */
export interface HeadSource {
  head(): string | null;
}

export const noHead: HeadSource = { head: () => null };

/** The head of the repository the page shows, as the repository store registered it. */
export const shownHead: HeadSource = { head: () => shownRepositoryLinks().shownRepository().head ?? null };

export function reportReferenceFailure(label: string, input: FailureInput, extraActions: (spec: RecoverySpec) => RecoveryAction[] = () => []): HandledError {
  const guarded = guardBridgeFailure(input.error, label);
  if (guarded) return guarded;
  const spec = buildActionRecovery(input);
  const actions = [...(spec.actions ?? []), ...extraActions(spec)];
  useRecoveryDialog.getState().open(actions.length > 0 ? { ...spec, actions } : spec);
  return markActionHandled(input.error);
}
