// The dialogs the commit menu opens: tag and branch creation, the history-changing actions with
// their summary, the interactive rebase, the restore point and the batch actions. They outlive
// the menu, which closes as soon as one opens.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { BatchActionDialog, HistoryActionDialog, HistoryActionSummaryDialog, InteractiveRebaseDialog, validateBranchName } from '../../rewrite';
import type { BatchAction, HistoryActionSummary, InteractiveRebaseStart, PendingAction } from '../../rewrite';
import { RestorePointDialog } from '../../restore';
import { isActionHandled } from '../../shared/recovery/handled';
import { getRecoveryTimeline, useRecoveryTimeline, type RestorePoint } from '../../session/tabs/repoTabs';
import { CreateTagDialog } from './CreateTagDialog';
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
  const notifyError = (message: string) => useToastStore.getState().show(message, 'error', ERROR_DURATION_MS);

  const moveRestorePoint = async (direction: 'undo' | 'redo') => {
    const point = useRepo.getState().rebaseCheckpoint as RestorePoint | null;
    if (direction === 'undo' ? point?.can_undo !== true : point?.can_redo !== true) {
      return notifyError(
        direction === 'undo'
          ? t({ id: 'commitContext.toast.checkpointCannotUndo', defaultMessage: 'This checkpoint cannot be undone right now.' })
          : t({ id: 'commitContext.toast.checkpointCannotRedo', defaultMessage: 'This checkpoint cannot be redone right now.' }),
      );
    }
    try {
      await (direction === 'undo' ? useRepo.getState().undoLatestRebase() : useRepo.getState().redoLatestRebase());
      useToastStore
        .getState()
        .show(
          direction === 'undo'
            ? t({ id: 'commitContext.toast.restorePointUndone', defaultMessage: 'Quarn restore point undone.' })
            : t({ id: 'commitContext.toast.restorePointRedone', defaultMessage: 'Quarn restore point redone.' }),
          'success',
        );
    } catch (error) {
      if (!isActionHandled(error)) notifyError(error instanceof Error ? error.message : String(error));
      throw error;
    }
  };
  return (
    <>
      {tagTarget ? (
        <CreateTagDialog
          targetCommit={tagTarget}
          onClose={() => setTagTarget(null)}
          onSubmit={async ({ name, message, signed }) => {
            if (!repoId) throw new Error(t({ id: 'commitContext.toast.openRepositoryCreateTags', defaultMessage: 'Open a repository before creating tags.' }));
            await useTags.getState().create(repoId, name, tagTarget, message, signed);
            useToastStore
              .getState()
              .show(
                signed
                  ? t({ id: 'commitContext.toast.signedTagCreated', defaultMessage: 'Signed tag {name} created.' }, { name })
                  : message
                    ? t({ id: 'commitContext.toast.annotatedTagCreated', defaultMessage: 'Annotated tag {name} created.' }, { name })
                    : t({ id: 'commitContext.toast.tagCreated', defaultMessage: 'Tag {name} created.' }, { name }),
                'success',
              );
          }}
        />
      ) : null}
      {branchTarget ? (
        <ActionDialog
          isOpen
          title={
            branchTarget.checkout
              ? t({ id: 'commitContext.dialog.createBranchCheckout.title', defaultMessage: 'Create branch and checkout' })
              : t({ id: 'commitContext.dialog.createBranch.title', defaultMessage: 'Create branch' })
          }
          description={
            branchTarget.checkout
              ? t(
                  {
                    id: 'commitContext.dialog.createBranchCheckout.description',
                    defaultMessage: 'Create a branch at {sha} and switch to it immediately.{summary}',
                  },
                  { sha: branchTarget.entry.id.slice(0, 7), summary: ` ${branchTarget.entry.summary}` },
                )
              : t(
                  { id: 'commitContext.dialog.createBranch.description', defaultMessage: 'Create a branch at {sha}.{summary}' },
                  { sha: branchTarget.entry.id.slice(0, 7), summary: ` ${branchTarget.entry.summary}` },
                )
          }
          confirmLabel={
            branchTarget.checkout
              ? t({ id: 'commitContext.dialog.createAndCheckout', defaultMessage: 'Create and checkout' })
              : t({ id: 'commitContext.dialog.createBranch.title', defaultMessage: 'Create branch' })
          }
          input={{
            label: t({ id: 'commitContext.dialog.branchName', defaultMessage: 'Branch name' }),
            placeholder: 'feature/my-branch',
            required: true,
            emptyMessage: t({ id: 'commitContext.dialog.branchName.required', defaultMessage: 'Branch name is required.' }),
          }}
          details={[
            { label: t({ id: 'commitContext.detail.startPoint', defaultMessage: 'Start point' }), value: branchTarget.entry.id.slice(0, 7) },
            {
              label: t({ id: 'commitContext.detail.checkoutAfterCreate', defaultMessage: 'Checkout after create' }),
              value: branchTarget.checkout ? t({ id: 'commitContext.yes', defaultMessage: 'Yes' }) : t({ id: 'commitContext.no', defaultMessage: 'No' }),
            },
          ]}
          onClose={() => setBranchTarget(null)}
          onConfirm={async (value) => {
            const name = (value ?? '').trim();
            const problem = validateBranchName(name);
            if (problem) throw new Error(t(problem));
            if (!repoId)
              throw new Error(t({ id: 'commitContext.toast.openRepositoryCreateBranches', defaultMessage: 'Open a repository before creating branches.' }));
            await useBranches.getState().create(repoId, name, branchTarget.entry.id, branchTarget.checkout);
            useToastStore
              .getState()
              .show(
                branchTarget.checkout
                  ? t({ id: 'commitContext.toast.branchCreatedCheckedOut', defaultMessage: 'Branch {name} created and checked out.' }, { name })
                  : t({ id: 'commitContext.toast.branchCreated', defaultMessage: 'Branch {name} created.' }, { name }),
                'success',
              );
            setBranchTarget(null);
          }}
        />
      ) : null}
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
