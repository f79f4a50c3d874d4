// Running a fast-forward plan. The merge is asked to fast-forward only: a commit made on the local
// branch after the plan was built, or the user's merge.ff=false, must not turn the promised
// fast-forward into a merge commit. When git refuses, the branch stays where it is.
import { formatMessage } from '../../shared/messages';
import { failureParts } from '../../bridge/bridge';
import type { CheckoutPlan } from './checkoutPlanTypes';

export const MISSING_LOCAL_BRANCH = 'Missing local branch target.';
export const DIVERGED_NOTICE_MS = 5000;

export const isFastForwardRefusal = (error: unknown) => failureParts(error).reason === 'NON_FAST_FORWARD';

export interface FastForwardDependencies {
  repoId: string;
  hooksEnabled: boolean;
  switchBranch(ref: string): Promise<unknown>;
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  refresh(): Promise<unknown>;
  success(message: string): void;
  info(message: string, durationMs: number): void;
}

export async function runFastForwardPlan(plan: CheckoutPlan, deps: FastForwardDependencies): Promise<'fast-forwarded' | 'diverged'> {
  const values = { branch: plan.localBranchName ?? '', remote: plan.remoteLabel ?? '' };
  if (!plan.isCurrentBranch) {
    if (!plan.localBranchRef) throw new Error(MISSING_LOCAL_BRANCH);
    await deps.switchBranch(plan.localBranchRef);
  }
  try {
    await deps.call('rpc_git_merge', { repoId: deps.repoId, source: plan.remoteRef, enableHooks: deps.hooksEnabled, fastForwardOnly: true });
  } catch (error) {
    if (!isFastForwardRefusal(error)) throw error;
    await deps.refresh();
    deps.info(
      formatMessage(
        { id: 'checkoutFlow.toast.divergedCurrent', defaultMessage: '{branch} has diverged from {remote}. Use merge or rebase to reconcile it.' },
        values,
      ),
      DIVERGED_NOTICE_MS,
    );
    return 'diverged';
  }
  await deps.refresh();
  deps.success(formatMessage({ id: 'checkoutFlow.toast.fastForwarded', defaultMessage: 'Checked out {branch} and fast-forwarded it to {remote}.' }, values));
  return 'fast-forwarded';
}
