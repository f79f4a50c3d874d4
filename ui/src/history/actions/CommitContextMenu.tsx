// The commit menu: checkout, copy, branch and tag creation, compare base, graph style and the
// history-changing actions for one commit, and the batch menu for a multi-selection. Shift held
// shows the advanced variants. Every text from the repository renders as text.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { callCommand } from '../../bridge/bridge';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { WIP_NODE_ID, type HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { useCheckoutFlowStore } from '../../refs';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { batchCommits, isAlreadyCheckedOut, placeMenu, validateBranchName } from '../../rewrite';
import { useCommitContextMenu } from './commitMenuStore';
import { CreateTagDialog } from './CreateTagDialog';
import { BatchActionDialog, type BatchAction } from '../../rewrite';
import { HistoryActionDialog } from '../../rewrite';
import type { PendingAction, PendingKind } from '../../rewrite';
import { HistoryActionSummaryDialog } from '../../rewrite';
import type { HistoryActionSummary } from '../../rewrite';
import { InteractiveRebaseDialog, type InteractiveRebaseStart } from '../../rewrite';
import { RestorePointDialog } from '../../restore';
import { isActionHandled } from '../../shared/recovery/handled';
import { getRecoveryTimeline, useRecoveryTimeline, type RestorePoint } from '../../session/tabs/repoTabs';

const MENU_WIDTH = 288;

async function copyText(text: string, success: string, failure: (error: string) => string) {
  try {
    await navigator.clipboard.writeText(text);
    useToastStore.getState().show(success, 'success');
  } catch (error) {
    useToastStore.getState().show(failure(error instanceof Error ? error.message : String(error)), 'error', ERROR_DURATION_MS);
  }
}

export function CommitContextMenu() {
  const intl = useIntl();
  const t = intl.formatMessage;
  const { isOpen, position, targetCommit, closeMenu } = useCommitContextMenu();
  const selectedCommitIds = useHistory((s) => s.selectedCommitIds);
  const entries = useHistory((s) => s.entries);
  const compareBase = useHistory((s) => s.compareBaseCommitId);
  const graphStyle = useLayoutStore((s) => s.graphStyle);
  const menuRef = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: position.x, top: position.y });
  const [tagTarget, setTagTarget] = useState<string | null>(null);
  const [branchTarget, setBranchTarget] = useState<{ entry: HistoryEntry; checkout: boolean } | null>(null);
  const [pending, setPending] = useState<PendingAction | null>(null);
  const [batchAction, setBatchAction] = useState<BatchAction | null>(null);
  const [advanced, setAdvanced] = useState(false);
  const [rebaseStart, setRebaseStart] = useState<InteractiveRebaseStart | null>(null);
  const [restoreOpen, setRestoreOpen] = useState(false);
  const [summary, setSummary] = useState<HistoryActionSummary | null>(null);
  const head = useRepo((s) => s.head);
  const repoPath = useRepo((s) => s.path);
  const restorePoint = useRepo((s) => s.rebaseCheckpoint) as RestorePoint | null;
  const byPath = useRecoveryTimeline((s) => s.checkpointsByRepoPath);

  useLayoutEffect(() => {
    if (!isOpen) return;
    const height = menuRef.current?.offsetHeight ?? 0;
    setPlace(placeMenu(position.x, position.y, MENU_WIDTH, height, window.innerWidth, window.innerHeight));
  }, [isOpen, position, advanced]);
  useEffect(() => {
    if (!isOpen) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) closeMenu();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeMenu();
      if (event.key === 'Shift') setAdvanced(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === 'Shift') setAdvanced(false);
    };
    void useRepo.getState().loadRebaseCheckpoint().catch(() => null);
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKeyUp);
    return () => {
      setAdvanced(false);
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKeyUp);
    };
  }, [isOpen, closeMenu]);

  const repoId = useRepo.getState().repoId;
  const notifyError = (message: string) => useToastStore.getState().show(message, 'error', ERROR_DURATION_MS);
  const run = (action: () => void) => () => {
    action();
    closeMenu();
  };
  const item = (label: string, action: () => void, testId?: string) => (
    <button type="button" role="menuitem" data-testid={testId} className="w-full rounded px-2 py-1 text-left hover:bg-surface-hover" onClick={run(action)}>
      {label}
    </button>
  );
  const section = (title: string) => <p className="px-2 pt-2 text-[10px] font-semibold uppercase text-text-muted">{title}</p>;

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
      useToastStore.getState().show(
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

  const dialogs = (
    <>
      {tagTarget ? (
        <CreateTagDialog
          targetCommit={tagTarget}
          onClose={() => setTagTarget(null)}
          onSubmit={async ({ name, message, signed }) => {
            if (!repoId) throw new Error(t({ id: 'commitContext.toast.openRepositoryCreateTags', defaultMessage: 'Open a repository before creating tags.' }));
            await useTags.getState().create(repoId, name, tagTarget, message, signed);
            useToastStore.getState().show(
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
              ? t({ id: 'commitContext.dialog.createBranchCheckout.description', defaultMessage: 'Create a branch at {sha} and switch to it immediately.{summary}' }, { sha: branchTarget.entry.id.slice(0, 7), summary: ` ${branchTarget.entry.summary}` })
              : t({ id: 'commitContext.dialog.createBranch.description', defaultMessage: 'Create a branch at {sha}.{summary}' }, { sha: branchTarget.entry.id.slice(0, 7), summary: ` ${branchTarget.entry.summary}` })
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
            if (!repoId) throw new Error(t({ id: 'commitContext.toast.openRepositoryCreateBranches', defaultMessage: 'Open a repository before creating branches.' }));
            await useBranches.getState().create(repoId, name, branchTarget.entry.id, branchTarget.checkout);
            useToastStore.getState().show(
              branchTarget.checkout
                ? t({ id: 'commitContext.toast.branchCreatedCheckedOut', defaultMessage: 'Branch {name} created and checked out.' }, { name })
                : t({ id: 'commitContext.toast.branchCreated', defaultMessage: 'Branch {name} created.' }, { name }),
              'success',
            );
            setBranchTarget(null);
          }}
        />
      ) : null}
      {pending ? <HistoryActionDialog action={pending} onClose={() => setPending(null)} onRestorePoint={() => setRestoreOpen(true)} onSummary={(next) => {
        setSummary(next);
        // The summary offers the restore point this action left, when the application made one.
        void useRepo.getState().loadRebaseCheckpoint().catch(() => null);
      }} /> : null}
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
          useToastStore.getState().show(t({ id: 'commitContext.toast.restorePointComparisonOpened', defaultMessage: 'Quarn restore point comparison opened.' }), 'success');
        }}
        onUndo={() => moveRestorePoint('undo')}
        onRedo={() => moveRestorePoint('redo')}
      />
      {batchAction ? <BatchActionDialog action={batchAction} onClose={() => setBatchAction(null)} /> : null}
    </>
  );

  if (!isOpen || !targetCommit) return dialogs;
  const isWip = targetCommit.id === WIP_NODE_ID;
  const batch = batchCommits(targetCommit, selectedCommitIds, entries);
  const history = useHistory.getState();
  const checkedOut = isAlreadyCheckedOut(targetCommit, head);
  const target = targetCommit;
  const openBranch = (checkout: boolean) => {
    if (!repoId) return notifyError(t({ id: 'commitContext.toast.openRepositoryCreateBranches', defaultMessage: 'Open a repository before creating branches.' }));
    setBranchTarget({ entry: target, checkout });
  };
  const ask = (kind: PendingKind) => setPending({ kind, commitId: target.id, summary: target.summary, parents: [...target.parents] });
  const askPick = (kind: PendingKind) => {
    if (!repoId) {
      return notifyError(
        kind.startsWith('revert')
          ? t({ id: 'commitContext.toast.openRepositoryRevert', defaultMessage: 'Open a repository before reverting commits.' })
          : t({ id: 'commitContext.toast.openRepositoryCherryPick', defaultMessage: 'Open a repository before cherry-picking commits.' }),
      );
    }
    ask(kind);
  };

  let body;
  if (batch.length >= 2) {
    const count = batch.length;
    body = (
      <>
        <p className="px-2 py-1 font-semibold">{t({ id: 'commitContext.batch.header', defaultMessage: '{count} commits selected' }, { count })}</p>
        {item(t({ id: 'commitContext.batch.cherryPick', defaultMessage: 'Cherry-pick {count} commits' }, { count }), () => setBatchAction({ kind: 'cherry-pick', commits: batch }), 'menu-batch-cherry-pick')}
        {item(t({ id: 'commitContext.batch.revert', defaultMessage: 'Revert {count} commits' }, { count }), () => setBatchAction({ kind: 'revert', commits: batch }), 'menu-batch-revert')}
        {item(t({ id: 'commitContext.batch.compare', defaultMessage: 'Compare oldest -> newest' }), () => {
          history.setCompareBase(batch[0].id);
          history.selectCommit(batch[count - 1].id);
          useToastStore.getState().show(t({ id: 'commitContext.toast.comparisonOpened', defaultMessage: 'Commit comparison opened in the inspector.' }), 'success');
        })}
        {item(t({ id: 'commitContext.batch.copyShas', defaultMessage: 'Copy {count} SHAs' }, { count }), () =>
          void copyText(
            batch.map((entry) => entry.id).join('\n'),
            t({ id: 'commitContext.toast.batchShasCopied', defaultMessage: '{count} commit SHAs copied.' }, { count }),
            (error) => t({ id: 'commitContext.toast.failedToCopy', defaultMessage: 'Failed to copy: {error}' }, { error }),
          ),
        )}
        {item(t({ id: 'commitContext.batch.clear', defaultMessage: 'Clear selection' }), () => history.clearCommitSelection())}
      </>
    );
  } else {
    const isBase = compareBase === targetCommit.id;
    body = (
      <>
        <div className="border-b border-border px-2 pb-2">
          <p className="truncate font-semibold" dir="auto">{(targetCommit.author ?? '').split('<')[0].trim()}</p>
          <p className="truncate text-text-muted" dir="auto">
            <code className="font-mono">{targetCommit.id.slice(0, 7)}</code> {targetCommit.summary}
          </p>
        </div>
        {!isWip ? (
          <>
            <div className="flex gap-1 border-b border-border py-1">
              <button
                type="button"
                role="menuitem"
                data-testid="menu-checkout"
                disabled={checkedOut}
                title={
                  checkedOut
                    ? t({ id: 'commitContext.quick.alreadyCheckedOut.title', defaultMessage: 'HEAD is already on this commit' })
                    : advanced
                      ? t({ id: 'commitContext.quick.forceCheckout.title', defaultMessage: 'Check out this commit, discarding local changes' })
                      : t({ id: 'commitContext.quick.checkoutThisCommit.title', defaultMessage: 'Check out this commit' })
                }
                className="flex-1 rounded px-2 py-1 hover:bg-surface-hover disabled:opacity-50"
                onClick={run(() => {
                  if (!repoId) return notifyError(t({ id: 'commitContext.toast.openRepositoryCheckout', defaultMessage: 'Open a repository before checking out commits.' }));
                  useCheckoutFlowStore.getState().requestCommitCheckout(targetCommit.id, targetCommit.summary, advanced);
                })}
              >
                {advanced ? t({ id: 'commitContext.quick.force', defaultMessage: 'Force' }) : t({ id: 'commitContext.quick.checkout', defaultMessage: 'Checkout' })}
              </button>
              <button
                type="button"
                role="menuitem"
                data-testid="menu-quick-branch"
                title={
                  advanced
                    ? t({ id: 'commitContext.quick.createBranchCheckout.title', defaultMessage: 'Create a branch here and check it out' })
                    : t({ id: 'commitContext.quick.createBranchHere.title', defaultMessage: 'Create a branch here' })
                }
                className="flex-1 rounded px-2 py-1 hover:bg-surface-hover"
                onClick={run(() => openBranch(advanced))}
              >
                {t({ id: 'commitContext.quick.branch', defaultMessage: 'Branch' })}
              </button>
            </div>
            {item(t({ id: 'commitContext.quick.copySha', defaultMessage: 'Copy SHA' }), () =>
              void copyText(targetCommit.id, t({ id: 'commitContext.toast.commitShaCopied', defaultMessage: 'Commit SHA copied.' }), (error) =>
                t({ id: 'commitContext.toast.failedToCopy', defaultMessage: 'Failed to copy: {error}' }, { error }),
              ),
            'menu-copy-sha')}
            {section(t({ id: 'commitContext.section.create', defaultMessage: 'Create' }))}
            {advanced
              ? item(t({ id: 'commitContext.menu.createBranchCheckout', defaultMessage: 'Create Branch & Checkout...' }), () => openBranch(true))
              : item(t({ id: 'commitContext.menu.createBranchHere', defaultMessage: 'Create Branch here...' }), () => openBranch(false))}
            {item(t({ id: 'commitContext.menu.createTagHere', defaultMessage: 'Create Tag here...' }), () => setTagTarget(targetCommit.id), 'menu-create-tag')}
          </>
        ) : null}
        {section(t({ id: 'commitContext.section.graphView', defaultMessage: 'Graph view' }))}
        {item(
          graphStyle === 'simple'
            ? t({ id: 'commitContext.menu.switchGraphCyber', defaultMessage: 'Switch graph to Cyber style' })
            : t({ id: 'commitContext.menu.switchGraphSimple', defaultMessage: 'Switch graph to Simple style' }),
          () => useLayoutStore.getState().actions.setGraphStyle(graphStyle === 'simple' ? 'cyber' : 'simple'),
        )}
        {!isWip ? (
          <>
            {section(t({ id: 'commitContext.section.inspect', defaultMessage: 'Inspect' }))}
            {item(t({ id: 'commitContext.menu.copyCommitMessage', defaultMessage: 'Copy commit message' }), () => {
              void (async () => {
                let message = targetCommit.summary;
                try {
                  const details = await callCommand<{ message?: string }>('rpc_commit_details', { repoId, commitSha: targetCommit.id });
                  if (details?.message?.trim()) message = details.message.trim();
                } catch {
                  // The summary is the message's first line; it stands in when the details cannot be read.
                }
                await copyText(message, t({ id: 'commitContext.toast.commitMessageCopied', defaultMessage: 'Commit message copied.' }), (error) =>
                  t({ id: 'commitContext.toast.failedToCopy', defaultMessage: 'Failed to copy: {error}' }, { error }),
                );
              })();
            })}
            {isBase
              ? item(t({ id: 'commitContext.menu.clearCompareBase', defaultMessage: 'Clear compare base' }), () => {
                  history.clearCompareBase();
                  useToastStore.getState().show(t({ id: 'commitContext.toast.compareBaseCleared', defaultMessage: 'Comparison base cleared.' }), 'info');
                })
              : item(t({ id: 'commitContext.menu.setCompareBase', defaultMessage: 'Set as compare base' }), () => {
                  history.setCompareBase(targetCommit.id);
                  useToastStore.getState().show(t({ id: 'commitContext.toast.compareBaseSet', defaultMessage: 'Comparison base set. Select another commit to inspect the range.' }), 'success');
                }, 'menu-set-base')}
            {compareBase && !isBase
              ? item(t({ id: 'commitContext.menu.compareBaseThisCommit', defaultMessage: 'Compare base -> this commit' }), () => {
                  history.selectCommit(targetCommit.id);
                  useToastStore.getState().show(t({ id: 'commitContext.toast.comparisonOpened', defaultMessage: 'Commit comparison opened in the inspector.' }), 'success');
                })
              : null}
            {section(t({ id: 'commitContext.section.modify', defaultMessage: 'Modify' }))}
            {item(t({ id: 'commitContext.menu.mergeIntoCurrent', defaultMessage: 'Merge into current branch...' }), () => {
              if (!repoId) return notifyError(t({ id: 'commitContext.toast.openRepositoryMerge', defaultMessage: 'Open a repository before merging commits.' }));
              ask('merge');
            }, 'menu-merge')}
            {item(t({ id: 'commitContext.menu.rebaseOntoCommit', defaultMessage: 'Rebase current branch onto this commit' }), () => ask('rebase'), 'menu-rebase')}
            {item(t({ id: 'commitContext.menu.interactiveRebaseFromCommit', defaultMessage: 'Interactive rebase from this commit...' }), () => {
              if (!repoId) return notifyError(t({ id: 'commitContext.toast.openRepositoryInteractiveRebase', defaultMessage: 'Open a repository before starting an interactive rebase.' }));
              setRebaseStart({ commitId: target.id, summary: target.summary });
            }, 'menu-interactive-rebase')}
            {restorePoint ? item(t({ id: 'commitContext.menu.lastRestorePoint', defaultMessage: 'Last Quarn restore point...' }), () => setRestoreOpen(true), 'menu-restore-point') : null}
            {advanced
              ? item(t({ id: 'commitContext.menu.cherryPickNoCommit', defaultMessage: 'Cherry-pick (No commit)' }), () => askPick('cherry-pick-no-commit'), 'menu-cherry-pick-no-commit')
              : item(t({ id: 'commitContext.menu.cherryPick', defaultMessage: 'Cherry-pick' }), () => askPick('cherry-pick'), 'menu-cherry-pick')}
            {advanced
              ? item(t({ id: 'commitContext.menu.revertNoCommit', defaultMessage: 'Revert (No commit)' }), () => askPick('revert-no-commit'), 'menu-revert-no-commit')
              : item(t({ id: 'commitContext.menu.revertCommit', defaultMessage: 'Revert commit' }), () => askPick('revert'), 'menu-revert')}
            {item(t({ id: 'commitContext.menu.softResetHere', defaultMessage: 'Soft reset current branch here' }), () => ask('reset-soft'), 'menu-reset-soft')}
            {advanced
              ? item(t({ id: 'commitContext.menu.hardResetHere', defaultMessage: 'HARD reset current branch here' }), () => ask('reset-hard'), 'menu-reset-hard')
              : item(t({ id: 'commitContext.menu.resetHere', defaultMessage: 'Reset current branch here' }), () => ask('reset-mixed'), 'menu-reset-mixed')}
            <p className="border-t border-border px-2 pt-1 text-[10px] text-text-muted" data-testid="menu-footer">
              {advanced
                ? t({ id: 'commitContext.footer.advancedEnabled', defaultMessage: 'Advanced options enabled' })
                : t({ id: 'commitContext.footer.holdShift', defaultMessage: 'Hold Shift for advanced options' })}
            </p>
          </>
        ) : (
          <>
            {item(t({ id: 'commitContext.menu.setCompareBase', defaultMessage: 'Set as compare base' }), () =>
              notifyError(t({ id: 'commitContext.toast.cannotUseWipCompareBase', defaultMessage: 'Cannot use uncommitted changes as a compare base.' })),
            )}
            {restorePoint ? item(t({ id: 'commitContext.menu.lastRestorePoint', defaultMessage: 'Last Quarn restore point...' }), () => setRestoreOpen(true)) : null}
          </>
        )}
      </>
    );
  }
  return (
    <>
      <div
        ref={menuRef}
        role="menu"
        aria-label={t({ id: 'commitContext.aria.actionsFor', defaultMessage: 'Actions for commit {commit}' }, { commit: targetCommit.id.slice(0, 7) })}
        data-testid="commit-menu"
        className="fixed z-50 overflow-y-auto rounded-lg border border-border bg-surface p-1 text-xs text-text shadow-lg"
        style={{ left: place.left, top: place.top, width: MENU_WIDTH, maxHeight: 'calc(100vh - 1rem)' }}
      >
        {body}
      </div>
      {dialogs}
    </>
  );
}
