// Running a confirmed checkout plan, or one of the alternatives a diverged branch offers, and
// where their failures go.
import { isConflictError } from '../../shared/recovery/failureKinds';
import { isActionHandled } from '../../shared/recovery/handled';
import { openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { FailureInput } from '../../shared/recovery/types';
import type { RepoActionId } from '../../shared/recovery/actions';
import { formatMessage } from '../../shared/messages';
import type { CheckoutPlan, LocalBranch } from './checkoutPlanTypes';
import { DIVERGED_NOTICE_MS, MISSING_LOCAL_BRANCH, runFastForwardPlan } from './fastForward';

/** What the checkout flow reaches of the page: the repository, its settings, git and the notices. */
export interface CheckoutFlowDependencies {
  repoId(): string | null;
  head(): string | null;
  /** The local branches that may stand for this remote branch (those tracking it, the one of its name). */
  localBranches(remoteRef: string): LocalBranch[] | Promise<LocalBranch[]>;
  hasLocalChanges(): boolean;
  autoStashEnabled(): boolean;
  hooksEnabled(): boolean;
  checkout(target: string, options: { createBranch?: boolean; force?: boolean }): Promise<unknown>;
  rebaseOnto(ref: string): Promise<unknown>;
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  refresh(repoId: string): Promise<unknown>;
  refreshStatus(repoId: string): Promise<unknown>;
  success(message: string): void;
  info(message: string, durationMs?: number): void;
  error(message: string): void;
}

export const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) => formatMessage({ id, defaultMessage }, values);

/** The action a confirmed plan's failure is reported under. */
export const planAction = (plan: CheckoutPlan): RepoActionId => (plan.kind === 'remote-fast-forward' ? 'merge' : 'checkout');

export function createFailureReport(deps: CheckoutFlowDependencies) {
  return function report(error: unknown, failure: Omit<FailureInput, 'error'> & { repoId: string }): void {
    if (guardBridgeFailure(error, t('checkoutFlow.backend.context', 'Checkout'))) return;
    if (isActionHandled(error)) return;
    if (isConflictError(error)) {
      const rebase = failure.action === 'rebase';
      openConflictRecovery({
        ...failure,
        error,
        abortLabel: rebase ? t('checkoutFlow.conflict.abortRebase', 'Abort rebase') : t('checkoutFlow.conflict.abortOperation', 'Abort operation'),
        onAbortSuccess: () => deps.refresh(failure.repoId),
      });
      return;
    }
    useRecoveryDialog.getState().openFromFailure({ ...failure, error });
  };
}

/** Switches to the plan's local branch, unless it is the one checked out. */
export function switchToPlanBranch(deps: CheckoutFlowDependencies, plan: CheckoutPlan): Promise<unknown> {
  if (plan.isCurrentBranch) return Promise.resolve();
  if (!plan.localBranchRef) return Promise.reject(new Error(MISSING_LOCAL_BRANCH));
  return deps.checkout(plan.localBranchRef, { createBranch: false });
}

const planValues = (plan: CheckoutPlan) => ({ branch: plan.localBranchName ?? '', remote: plan.remoteLabel ?? '' });

export async function runConfirmedPlan(deps: CheckoutFlowDependencies, plan: CheckoutPlan, repoId: string): Promise<void> {
  const values = planValues(plan);
  const switchTo = (shown: CheckoutPlan) => switchToPlanBranch(deps, shown);
  switch (plan.kind) {
    case 'commit': {
      await deps.checkout(plan.commitId ?? '', { force: !!plan.force });
      const commit = (plan.commitId ?? '').slice(0, 7);
      deps.success(
        plan.force
          ? t('checkoutFlow.toast.forceCheckedOutCommit', 'Force-checked out {commit} in detached HEAD.', { commit })
          : t('checkoutFlow.toast.checkedOutCommit', 'Checked out {commit} in detached HEAD.', { commit }),
      );
      break;
    }
    case 'remote-create':
      await deps.checkout(plan.remoteRef ?? '', { createBranch: true });
      deps.success(t('checkoutFlow.toast.createdAndCheckedOut', 'Created and checked out {branch}.', values));
      break;
    case 'remote-fast-forward':
      await runFastForwardPlan(plan, {
        repoId,
        hooksEnabled: deps.hooksEnabled(),
        switchBranch: (ref) => deps.checkout(ref, { createBranch: false }),
        call: deps.call,
        refresh: () => deps.refresh(repoId),
        success: deps.success,
        info: deps.info,
      });
      break;
    case 'remote-diverged':
      if (plan.isCurrentBranch) {
        deps.info(
          t('checkoutFlow.toast.divergedCurrent', '{branch} has diverged from {remote}. Use merge or rebase to reconcile it.', values),
          DIVERGED_NOTICE_MS,
        );
      } else {
        await switchTo(plan);
        deps.info(
          t(
            'checkoutFlow.toast.switchedDiverged',
            'Switched to {branch} without updating it. Fast-forward is not possible because the branch has diverged.',
            values,
          ),
          DIVERGED_NOTICE_MS,
        );
      }
      break;
    case 'remote-checkout-local':
      if (plan.isCurrentBranch) {
        deps.info(t('checkoutFlow.toast.alreadyOn', 'Already on {branch}.', values));
      } else {
        await switchTo(plan);
        deps.success(t('checkoutFlow.toast.switched', 'Switched to {branch}.', values));
      }
      break;
    default:
      break;
  }
}

export async function runAlternative(deps: CheckoutFlowDependencies, plan: CheckoutPlan, repoId: string, id: 'merge' | 'rebase'): Promise<void> {
  const values = planValues(plan);
  await switchToPlanBranch(deps, plan);
  if (id === 'merge') {
    await deps.call('rpc_git_merge', { repoId, source: plan.remoteRef, enableHooks: deps.hooksEnabled() });
    await deps.refresh(repoId);
    deps.success(
      plan.isCurrentBranch
        ? t('checkoutFlow.toast.merged', 'Merged {remote} into {branch}.', values)
        : t('checkoutFlow.toast.switchedAndMerged', 'Switched to {branch} and merged {remote}.', values),
    );
  } else {
    await deps.rebaseOnto(plan.remoteRef ?? '');
    deps.success(
      plan.isCurrentBranch
        ? t('checkoutFlow.toast.rebased', 'Rebased {branch} onto {remote}.', values)
        : t('checkoutFlow.toast.switchedAndRebased', 'Switched to {branch} and rebased it onto {remote}.', values),
    );
  }
}
