// The one way the interface checks out a branch or a commit. A local branch is switched to at once;
// a remote-tracking branch or a commit first shows a plan, and confirming runs exactly that plan.
// Failures go to the recovery dialogs; the store closes in every case.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { isConflictError } from '../../shared/recovery/failureKinds';
import { buildRemoteCheckoutPlan, isBranchRef, shortRefName } from './checkoutPlan';
import type { CheckoutPlan } from './checkoutPlanTypes';
import { buildCommitCheckoutPlan } from './commitPlan';
import { createFailureReport, planAction, runAlternative, runConfirmedPlan, t, type CheckoutFlowDependencies } from './checkoutFlowRun';
import { logFailure } from '../../shared/notices/failures';

export const ALREADY_CURRENT_NOTICE_MS = 4500;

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

export function createCheckoutFlowStore(deps: CheckoutFlowDependencies): UseBoundStore<StoreApi<CheckoutFlowState>> {
  return create<CheckoutFlowState>()((set, get) => {
    const closed = { isOpen: false, loading: false, plan: null, error: null };

    const report = createFailureReport(deps);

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
        try {
          await runConfirmedPlan(deps, plan, repoId);
        } catch (error) {
          report(error, {
            action: planAction(plan),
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
        try {
          await runAlternative(deps, plan, repoId, id);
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
