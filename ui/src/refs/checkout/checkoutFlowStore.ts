// The one way the interface checks out a branch or a commit. A local branch is switched to at once;
// a remote-tracking branch or a commit first shows a plan, and confirming runs exactly that plan.
// Failures go to the recovery dialogs; the store closes in every case.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { isConflictError } from '../../shared/recovery/failureKinds';
import { isActionHandled } from '../../shared/recovery/handled';
import { openConflictRecovery } from '../../shared/recovery/conflictWorkspace';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import type { FailureInput } from '../../shared/recovery/types';
import type { RepoActionId } from '../../shared/recovery/actions';
import { formatMessage } from '../../shared/messages';
import { buildRemoteCheckoutPlan, isBranchRef, shortRefName, type CheckoutPlan, type LocalBranch } from './checkoutPlan';
import { buildCommitCheckoutPlan } from './commitPlan';
import { DIVERGED_NOTICE_MS, MISSING_LOCAL_BRANCH, runFastForwardPlan } from './fastForward';
import { logFailure } from '../../shared/notices/failures';

export const ALREADY_CURRENT_NOTICE_MS = 4500;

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

export interface CheckoutFlowState {
  isOpen: boolean;
  loading: boolean;
  error: string | null;
  plan: CheckoutPlan | null;
  requestRefCheckout(ref: string): Promise<boolean>;
  requestCommitCheckout(commitId: string, summary?: string, force?: boolean): void;
  confirm(): Promise<void>;
  executeAlternative(id: 'merge' | 'rebase'): Promise<void>;
  close(): void;
}

const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) => formatMessage({ id, defaultMessage }, values);

export function createCheckoutFlowStore(deps: CheckoutFlowDependencies): UseBoundStore<StoreApi<CheckoutFlowState>> {
  return create<CheckoutFlowState>()((set, get) => {
    const closed = { isOpen: false, loading: false, plan: null, error: null };

    function report(error: unknown, failure: Omit<FailureInput, 'error'> & { repoId: string }) {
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
    }

    const switchTo = (plan: CheckoutPlan) => {
      if (plan.isCurrentBranch) return Promise.resolve();
      if (!plan.localBranchRef) return Promise.reject(new Error(MISSING_LOCAL_BRANCH));
      return deps.checkout(plan.localBranchRef, { createBranch: false });
    };

    return {
      ...closed,

      async requestRefCheckout(ref) {
        if (get().loading) return true;
        const repoId = deps.repoId();
        if (!repoId || !isBranchRef(ref)) return false;
        const branch = shortRefName(ref);
        if (ref.startsWith('refs/heads/')) {
          if (ref === deps.head()) {
            deps.info(t('checkoutFlow.toast.alreadyOn', 'Already on {branch}.', { branch }));
            return true;
          }
          set({ loading: true });
          try {
            await deps.checkout(ref, { createBranch: false });
            deps.success(t('checkoutFlow.toast.switched', 'Switched to {branch}.', { branch }));
          } catch (error) {
            report(error, { action: 'checkout', currentRef: deps.head(), targetRef: ref, repoId });
          } finally {
            set(closed);
          }
          return true;
        }
        const plan = buildRemoteCheckoutPlan({
          remoteRef: ref,
          localBranches: await deps.localBranches(ref),
          headRef: deps.head(),
          hasLocalChanges: deps.hasLocalChanges(),
          autoStashEnabled: deps.autoStashEnabled(),
        });
        if (plan.kind === 'already-current') deps.info(plan.message ?? '', ALREADY_CURRENT_NOTICE_MS);
        else set({ isOpen: true, plan, error: null });
        return true;
      },

      requestCommitCheckout(commitId, summary, force = false) {
        if (!deps.repoId()) {
          deps.error(t('checkoutFlow.toast.openRepoFirst', 'Open a repository before checking out commits.'));
          return;
        }
        const plan = buildCommitCheckoutPlan({ commitId, summary, force, hasLocalChanges: deps.hasLocalChanges(), autoStashEnabled: deps.autoStashEnabled() });
        set({ isOpen: true, plan, error: null });
      },

      async confirm() {
        const plan = get().plan;
        const repoId = deps.repoId();
        if (!plan || !repoId) {
          set(closed);
          return;
        }
        set({ loading: true });
        const values = { branch: plan.localBranchName ?? '', remote: plan.remoteLabel ?? '' };
        let action: RepoActionId = 'checkout';
        try {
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
              action = 'merge';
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
        } catch (error) {
          report(error, {
            action,
            currentRef: deps.head(),
            targetRef: plan.kind === 'commit' ? plan.commitId : plan.remoteRef,
            targetSummary: plan.kind === 'commit' ? (plan.summary ?? null) : null,
            repoId,
          });
        } finally {
          set(closed);
        }
      },

      async executeAlternative(id) {
        const plan = get().plan;
        const repoId = deps.repoId();
        if (!plan || plan.kind !== 'remote-diverged' || !repoId) return;
        set({ loading: true });
        const values = { branch: plan.localBranchName ?? '', remote: plan.remoteLabel ?? '' };
        try {
          await switchTo(plan);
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
        } catch (error) {
          if (isConflictError(error)) await deps.refreshStatus(repoId).catch(logFailure('Refreshing the status after a conflict failed'));
          report(error, { action: id, currentRef: plan.localBranchRef ?? deps.head(), targetRef: plan.remoteRef, repoId });
        } finally {
          set(closed);
        }
      },

      close() {
        if (!get().loading) set(closed);
      },
    };
  });
}
