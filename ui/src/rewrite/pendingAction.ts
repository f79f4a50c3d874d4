// What a confirmed commit-menu action runs: which session operation, with which options, and which
// notice follows. Kept apart from the dialog so the choice of command and options is testable
// without a screen.
import { ERROR_DURATION_MS, useToastStore } from '../shared/notices/toastStore';
import { logFailure } from '../shared/notices/failures';
import { isActionHandled } from '../shared/recovery/handled';
import type { PickOptions, ResetMode, ResetOptions } from '../session/historyOperationTypes';
import { mainlineFor } from './commitMenuRules';

export type PendingKind =
  'rebase' | 'merge' | 'reset-soft' | 'reset-hard' | 'reset-mixed' | 'cherry-pick' | 'cherry-pick-no-commit' | 'revert' | 'revert-no-commit';

export interface PendingAction {
  kind: PendingKind;
  commitId: string;
  summary: string;
  parents: string[];
}

/** The session operations a confirmed action may call. */
export interface PendingOperations {
  rebaseOnto(upstream: string): Promise<unknown>;
  merge(source: string, summary: string): Promise<boolean>;
  cherryPick(commit: string, options?: PickOptions): Promise<void>;
  revertCommit(commit: string, options?: PickOptions): Promise<void>;
  resetToCommit(target: string, mode?: ResetMode, options?: ResetOptions): Promise<void>;
  /** Reads the repository's latest restore point again (null when there is none). */
  reloadRestorePoint(): Promise<unknown>;
}

export interface NoticeText {
  id: string;
  defaultMessage: string;
}

export type SummaryKind = 'reset-soft' | 'reset-hard' | 'reset-mixed' | 'cherry-pick' | 'revert';

export interface PendingOutcome {
  /** The success notice; none when the action reported its own failure. */
  notice: NoticeText | null;
  /** Set when the follow-up summary applies: resets always, committing picks when HEAD moved. */
  summaryKind: SummaryKind | null;
  /** The restore point the rebase reported, or the merge left, when any. */
  restorePoint?: unknown;
}

export const isResetKind = (kind: PendingKind) => kind.startsWith('reset-');
export const resetModeOf = (kind: PendingKind): ResetMode => (kind === 'reset-soft' ? 'soft' : kind === 'reset-hard' ? 'hard' : 'mixed');
/** Hard and mixed resets offer a safety stash when the work tree has changes. */
export const offersSafetyStash = (kind: PendingKind, hasLocalChanges: boolean) => hasLocalChanges && (kind === 'reset-hard' || kind === 'reset-mixed');

export async function runPendingAction(
  action: PendingAction,
  choice: { mainline: number; safetyStash: boolean },
  ops: PendingOperations,
): Promise<PendingOutcome> {
  const { kind, commitId } = action;
  switch (kind) {
    case 'rebase': {
      const point = await ops.rebaseOnto(commitId);
      return {
        notice: { id: 'commitContext.toast.rebaseCompleted', defaultMessage: 'Rebase completed.' },
        summaryKind: null,
        restorePoint: point ?? undefined,
      };
    }
    case 'merge': {
      const merged = await ops.merge(commitId, action.summary);
      if (!merged) return { notice: null, summaryKind: null };
      // The guarded merge saved a restore point before merging; it is offered when found.
      // The merge itself succeeded: a restore point that cannot be read is only not offered, and logged.
      const point = await ops.reloadRestorePoint().catch((error: unknown) => {
        logFailure('Could not read the restore point the merge left')(error);
        return null;
      });
      return { notice: { id: 'commitContext.toast.mergeCompleted', defaultMessage: 'Merge completed.' }, summaryKind: null, restorePoint: point ?? undefined };
    }
    case 'reset-soft':
    case 'reset-hard':
    case 'reset-mixed': {
      const mode = resetModeOf(kind);
      await ops.resetToCommit(commitId, mode, { createSafetyStash: choice.safetyStash, targetLabel: commitId.slice(0, 7) });
      return {
        notice:
          mode === 'soft'
            ? { id: 'commitContext.toast.softResetCompleted', defaultMessage: 'Soft reset completed.' }
            : mode === 'hard'
              ? { id: 'commitContext.toast.hardResetCompleted', defaultMessage: 'Hard reset completed.' }
              : { id: 'commitContext.toast.resetCompleted', defaultMessage: 'Reset completed.' },
        summaryKind: kind,
      };
    }
    default: {
      const noCommit = kind.endsWith('-no-commit');
      const revert = kind.startsWith('revert');
      const options: PickOptions = { noCommit };
      const mainline = mainlineFor(action, choice.mainline);
      if (mainline !== undefined) options.mainline = mainline;
      if (revert) await ops.revertCommit(commitId, options);
      else await ops.cherryPick(commitId, options);
      const notice = revert
        ? noCommit
          ? { id: 'commitContext.toast.revertNoCommitApplied', defaultMessage: 'Revert applied without commit.' }
          : { id: 'commitContext.toast.revertCompleted', defaultMessage: 'Revert completed.' }
        : noCommit
          ? { id: 'commitContext.toast.cherryPickNoCommitApplied', defaultMessage: 'Cherry-pick applied without commit.' }
          : { id: 'commitContext.toast.cherryPickCompleted', defaultMessage: 'Cherry-pick completed.' };
      return { notice, summaryKind: noCommit ? null : revert ? 'revert' : 'cherry-pick' };
    }
  }
}

/** How a confirmation dialog ends: closed, or with an error shown while it stays open. */
export interface ConfirmingDialog {
  close(): void;
  showError(message: string): void;
}

/** The error notice of a confirmed action that failed. */
export const showActionError = (message: string) => useToastStore.getState().show(message, 'error', ERROR_DURATION_MS);

/**
 * Runs a confirmed action and ends its dialog. A failure that the recovery dialog already shows
 * just closes it; any other is shown and thrown on, so the dialog stays open with it.
 */
export async function confirmAction(work: () => Promise<void>, dialog: ConfirmingDialog): Promise<void> {
  try {
    await work();
  } catch (error) {
    if (isActionHandled(error)) {
      dialog.close();
      return;
    }
    dialog.showError(error instanceof Error ? error.message : String(error));
    throw error;
  }
  dialog.close();
}
