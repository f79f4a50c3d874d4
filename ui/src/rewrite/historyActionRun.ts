// Running a confirmed commit-menu action: the session operations it may call, and the run itself,
// which reads HEAD before and after so the follow-up summary can say what moved.
import type { IntlShape } from 'react-intl';
import { callCommand } from '../bridge/bridge';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import { useRepo } from '../session/pageSession';
import { useStatus } from '../session/status/statusStore';
import { mergeRef } from './preflight/preflight';
import { followUpSummary, readHeadCommit, type HistoryActionSummary } from './actionSummary';
import { openRepositoryFirst } from './historyActionCopy';
import { confirmAction, isResetKind, runPendingAction, showActionError, type PendingAction, type PendingOperations } from './pendingAction';

export function pendingOperations(repoId: string | null, head: string | null): PendingOperations {
  return {
    rebaseOnto: (upstream) => useRepo.getState().rebaseOnto(upstream),
    merge: (source, sourceSummary) =>
      mergeRef({
        repoId: repoId ?? '',
        sourceRef: source,
        enableHooks: useLayoutStore.getState().hooksEnabled,
        currentRef: head,
        sourceSummary,
        openRecovery: (failure) => useRecoveryDialog.getState().openFromFailure(failure),
        refreshAfterFailure: () => useStatus.getState().refresh(),
      }),
    cherryPick: (commit, options) => useRepo.getState().cherryPick(commit, options),
    revertCommit: (commit, options) => useRepo.getState().revertCommit(commit, options),
    resetToCommit: (target, mode, options) => useRepo.getState().resetToCommit(target, mode, options),
    reloadRestorePoint: () => useRepo.getState().loadRebaseCheckpoint(),
  };
}

export interface ConfirmRequest {
  t: IntlShape['formatMessage'];
  action: PendingAction;
  choice: { mainline: number; safetyStash: boolean };
  ops: PendingOperations;
  onClose(): void;
  onRestorePoint?(point: unknown): void;
  onSummary?(summary: HistoryActionSummary): void;
}

/** Runs the action; a failure stays in the dialog, a success closes it and hands on what followed. */
export async function confirmHistoryAction({ t, action, choice, ops, onClose, onRestorePoint, onSummary }: ConfirmRequest) {
  const { kind, commitId, summary } = action;
  if (!useRepo.getState().repoId) throw new Error(t(openRepositoryFirst(kind)));
  const shownRepo = useRepo.getState().repoId ?? '';
  const headBefore = await readHeadCommit(callCommand, shownRepo);
  let done = null as { outcome: Awaited<ReturnType<typeof runPendingAction>>; followUp: HistoryActionSummary | null } | null;
  await confirmAction(
    async () => {
      const outcome = await runPendingAction(action, choice, ops);
      if (outcome.notice) useToastStore.getState().show(t(outcome.notice), 'success');
      const target = { id: commitId, summary };
      const moved = outcome.summaryKind && headBefore && !isResetKind(kind) ? await readHeadCommit(callCommand, shownRepo) : null;
      done = { outcome, followUp: followUpSummary(outcome.summaryKind, useRepo.getState().head, target, headBefore, moved) };
    },
    { close: onClose, showError: showActionError },
  );
  if (done?.outcome.restorePoint) onRestorePoint?.(done.outcome.restorePoint);
  if (done?.followUp) onSummary?.(done.followUp);
}
