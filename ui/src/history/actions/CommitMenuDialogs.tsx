// The dialogs the commit menu opens: tag and branch creation, the history-changing actions with
// their summary, the interactive rebase, the restore point and the batch actions. They outlive
// the menu, which closes as soon as one opens.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { useRepo } from '../../session/pageSession';
import { BatchActionDialog, HistoryActionDialog, HistoryActionSummaryDialog, InteractiveRebaseDialog } from '../../rewrite';
import type { BatchAction, HistoryActionSummary, InteractiveRebaseStart, PendingAction } from '../../rewrite';
import { RestorePointDialog } from '../../restore';
import { getRecoveryTimeline, useRecoveryTimeline, type RestorePoint } from '../../session/tabs/repoTabs';
import { CreateTagDialog } from './CreateTagDialog';
import { BranchFromCommitDialog } from './BranchFromCommitDialog';
import { createTagAt, moveLatestRestorePoint } from './commitMenuDialogActions';
import { readLatestRestorePoint } from '../restorePointRead';

/** Which of the menu's dialogs is open, and on what. */
export function useCommitMenuDialogs() {
  const [tagTarget, setTagTarget] = useState<string | null>(null);
  const [branchTarget, setBranchTarget] = useState<{ entry: HistoryEntry; checkout: boolean } | null>(null);
  const [pending, setPending] = useState<PendingAction | null>(null);
  const [batchAction, setBatchAction] = useState<BatchAction | null>(null);
  const [rebaseStart, setRebaseStart] = useState<InteractiveRebaseStart | null>(null);
  const [restoreOpen, setRestoreOpen] = useState(false);
  const [summary, setSummary] = useState<HistoryActionSummary | null>(null);
  return {
    tagTarget,
    setTagTarget,
    branchTarget,
    setBranchTarget,
    pending,
    setPending,
    batchAction,
    setBatchAction,
    rebaseStart,
    setRebaseStart,
    restoreOpen,
    setRestoreOpen,
    summary,
    setSummary,
  };
}

export function CommitMenuDialogs({ dialogs }: { dialogs: ReturnType<typeof useCommitMenuDialogs> }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const {
    tagTarget,
    setTagTarget,
    branchTarget,
    setBranchTarget,
    pending,
    setPending,
    batchAction,
    setBatchAction,
    rebaseStart,
    setRebaseStart,
    restoreOpen,
    setRestoreOpen,
    summary,
    setSummary,
  } = dialogs;
  const repoPath = useRepo((s) => s.path);
  const restorePoint = useRepo((s) => s.rebaseCheckpoint) as RestorePoint | null;
  const byPath = useRecoveryTimeline((s) => s.checkpointsByRepoPath);
  const repoId = useRepo.getState().repoId;

  const moveRestorePoint = (direction: 'undo' | 'redo') => moveLatestRestorePoint(t, direction);
  return (
    <>
      {tagTarget ? (
        <CreateTagDialog targetCommit={tagTarget} onClose={() => setTagTarget(null)} onSubmit={(tag) => createTagAt(t, repoId, tagTarget, tag)} />
      ) : null}
      {branchTarget ? <BranchFromCommitDialog target={branchTarget} repoId={repoId} onClose={() => setBranchTarget(null)} /> : null}
      {pending ? (
        <HistoryActionDialog
          action={pending}
          onClose={() => setPending(null)}
          onRestorePoint={() => setRestoreOpen(true)}
          onSummary={(next) => {
            setSummary(next);
            // The summary offers the restore point this action left, when the application made one.
            readLatestRestorePoint();
          }}
        />
      ) : null}
      {summary ? (
        <HistoryActionSummaryDialog
          summary={summary}
          restorePoint={restorePoint}
          onClose={() => setSummary(null)}
          onOpenRestorePoint={() => {
            setSummary(null);
            setRestoreOpen(true);
          }}
          onCompare={(shown) => {
            const history = useHistory.getState();
            history.setCompareBase(shown.beforeCommit.id);
            history.selectCommit(shown.afterCommit.id);
            setSummary(null);
            useToastStore.getState().show(t({ id: 'commitContext.toast.historyComparisonOpened', defaultMessage: 'History comparison opened.' }), 'success');
          }}
        />
      ) : null}
      {rebaseStart ? (
        <InteractiveRebaseDialog
          start={rebaseStart}
          preview={(commit) => useRepo.getState().previewInteractiveRebase(commit)}
          run={(commit, steps) => useRepo.getState().startInteractiveRebase(commit, steps)}
          onApplied={(point) => {
            setRebaseStart(null);
            useToastStore.getState().show(t({ id: 'commitContext.toast.interactiveRebaseApplied', defaultMessage: 'Interactive rebase applied.' }), 'success');
            if (point) setRestoreOpen(true);
          }}
          onClose={() => setRebaseStart(null)}
        />
      ) : null}
      <RestorePointDialog
        isOpen={restoreOpen}
        checkpoint={restorePoint}
        recentCheckpoints={repoPath ? getRecoveryTimeline({ checkpointsByRepoPath: byPath }, repoPath) : []}
        onClose={() => setRestoreOpen(false)}
        onCompare={(point) => {
          const history = useHistory.getState();
          if (typeof point.before_commit === 'string') history.setCompareBase(point.before_commit);
          if (typeof point.after_commit === 'string') history.selectCommit(point.after_commit);
          setRestoreOpen(false);
          useToastStore
            .getState()
            .show(t({ id: 'commitContext.toast.restorePointComparisonOpened', defaultMessage: 'Quarn restore point comparison opened.' }), 'success');
        }}
        onUndo={() => moveRestorePoint('undo')}
        onRedo={() => moveRestorePoint('redo')}
      />
      {batchAction ? <BatchActionDialog action={batchAction} onClose={() => setBatchAction(null)} /> : null}
    </>
  );
}
