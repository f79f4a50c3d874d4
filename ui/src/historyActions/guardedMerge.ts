// The guarded merge of a reference or commit into the checked-out branch. A failure goes to the
// conflict recovery when git stopped on conflicts, else to the general recovery; it is never
// reported as success.
import { callCommand } from '../bridge/bridge';
import { openConflictRecovery } from '../recovery/conflictWorkspace';
import { isConflictError } from '../recovery/failureKinds';
import type { FailureInput } from '../recovery/types';

export interface MergeRefInput {
  repoId: string;
  sourceRef: string;
  enableHooks: boolean;
  currentRef: string | null;
  sourceSummary?: string | null;
  openRecovery(input: FailureInput): void;
  refreshAfterFailure?: () => Promise<unknown>;
}

export async function mergeRef(input: MergeRefInput): Promise<boolean> {
  try {
    await callCommand('rpc_git_merge', { repoId: input.repoId, source: input.sourceRef, enableHooks: input.enableHooks });
    return true;
  } catch (error) {
    if (input.refreshAfterFailure) await input.refreshAfterFailure().catch(() => undefined);
    const failure: FailureInput = { action: 'merge', error, currentRef: input.currentRef, targetRef: input.sourceRef, targetSummary: input.sourceSummary ?? null };
    if (isConflictError(error)) openConflictRecovery({ ...failure, repoId: input.repoId });
    else input.openRecovery(failure);
    return false;
  }
}
