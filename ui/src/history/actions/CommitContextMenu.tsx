// The commit menu: checkout, copy, branch and tag creation, compare base, graph style and the
// history-changing actions for one commit, and the batch menu for a multi-selection. Shift held
// shows the advanced variants. Every text from the repository renders as text.
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { WIP_NODE_ID } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { useCheckoutFlowStore } from '../../refs';
import { useRepo } from '../../session/pageSession';
import { batchCommits, isAlreadyCheckedOut, type PendingKind } from '../../rewrite';
import type { RestorePoint } from '../../session/tabs/repoTabs';
import { useCommitContextMenu } from './commitMenuStore';
import { CommitMenuDialogs, useCommitMenuDialogs } from './CommitMenuDialogs';
import { MENU_WIDTH, useCommitMenuFrame } from './useCommitMenuFrame';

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
  const { menuRef, place, advanced } = useCommitMenuFrame(isOpen, position, closeMenu);
  const menuDialogs = useCommitMenuDialogs();
  const { setTagTarget, setBranchTarget, setPending, setBatchAction, setRebaseStart, setRestoreOpen } = menuDialogs;
  const head = useRepo((s) => s.head);
  const restorePoint = useRepo((s) => s.rebaseCheckpoint) as RestorePoint | null;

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

  const dialogs = <CommitMenuDialogs dialogs={menuDialogs} />;

  if (!isOpen || !targetCommit) return dialogs;
  const isWip = targetCommit.id === WIP_NODE_ID;
  const batch = batchCommits(targetCommit, selectedCommitIds, entries);
  const history = useHistory.getState();
  const checkedOut = isAlreadyCheckedOut(targetCommit, head);
  const target = targetCommit;
  const openBranch = (checkout: boolean) => {
    if (!repoId)
      return notifyError(t({ id: 'commitContext.toast.openRepositoryCreateBranches', defaultMessage: 'Open a repository before creating branches.' }));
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
        {item(
          t({ id: 'commitContext.batch.cherryPick', defaultMessage: 'Cherry-pick {count} commits' }, { count }),
          () => setBatchAction({ kind: 'cherry-pick', commits: batch }),
          'menu-batch-cherry-pick',
        )}
        {item(
          t({ id: 'commitContext.batch.revert', defaultMessage: 'Revert {count} commits' }, { count }),
          () => setBatchAction({ kind: 'revert', commits: batch }),
          'menu-batch-revert',
        )}
        {item(t({ id: 'commitContext.batch.compare', defaultMessage: 'Compare oldest -> newest' }), () => {
          history.setCompareBase(batch[0].id);
          history.selectCommit(batch[count - 1].id);
          useToastStore
            .getState()
            .show(t({ id: 'commitContext.toast.comparisonOpened', defaultMessage: 'Commit comparison opened in the inspector.' }), 'success');
        })}
        {item(
          t({ id: 'commitContext.batch.copyShas', defaultMessage: 'Copy {count} SHAs' }, { count }),
          () =>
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
          <p className="truncate font-semibold" dir="auto">
            {(targetCommit.author ?? '').split('<')[0].trim()}
          </p>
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
                  if (!repoId)
                    return notifyError(
                      t({ id: 'commitContext.toast.openRepositoryCheckout', defaultMessage: 'Open a repository before checking out commits.' }),
                    );
                  useCheckoutFlowStore.getState().requestCommitCheckout(targetCommit.id, targetCommit.summary, advanced);
                })}
              >
                {advanced
                  ? t({ id: 'commitContext.quick.force', defaultMessage: 'Force' })
                  : t({ id: 'commitContext.quick.checkout', defaultMessage: 'Checkout' })}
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
            {item(
              t({ id: 'commitContext.quick.copySha', defaultMessage: 'Copy SHA' }),
              () =>
                void copyText(targetCommit.id, t({ id: 'commitContext.toast.commitShaCopied', defaultMessage: 'Commit SHA copied.' }), (error) =>
                  t({ id: 'commitContext.toast.failedToCopy', defaultMessage: 'Failed to copy: {error}' }, { error }),
                ),
              'menu-copy-sha',
            )}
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
                  const details = repoId
                    ? await (sendCommand('rpc_commit_details', { repoId, commitSha: targetCommit.id }) as Promise<{ message?: string }>)
                    : null;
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
              : item(
                  t({ id: 'commitContext.menu.setCompareBase', defaultMessage: 'Set as compare base' }),
                  () => {
                    history.setCompareBase(targetCommit.id);
                    useToastStore
                      .getState()
                      .show(
                        t({ id: 'commitContext.toast.compareBaseSet', defaultMessage: 'Comparison base set. Select another commit to inspect the range.' }),
                        'success',
                      );
                  },
                  'menu-set-base',
                )}
            {compareBase && !isBase
              ? item(t({ id: 'commitContext.menu.compareBaseThisCommit', defaultMessage: 'Compare base -> this commit' }), () => {
                  history.selectCommit(targetCommit.id);
                  useToastStore
                    .getState()
                    .show(t({ id: 'commitContext.toast.comparisonOpened', defaultMessage: 'Commit comparison opened in the inspector.' }), 'success');
                })
              : null}
            {section(t({ id: 'commitContext.section.modify', defaultMessage: 'Modify' }))}
            {item(
              t({ id: 'commitContext.menu.mergeIntoCurrent', defaultMessage: 'Merge into current branch...' }),
              () => {
                if (!repoId)
                  return notifyError(t({ id: 'commitContext.toast.openRepositoryMerge', defaultMessage: 'Open a repository before merging commits.' }));
                ask('merge');
              },
              'menu-merge',
            )}
            {item(
              t({ id: 'commitContext.menu.rebaseOntoCommit', defaultMessage: 'Rebase current branch onto this commit' }),
              () => ask('rebase'),
              'menu-rebase',
            )}
            {item(
              t({ id: 'commitContext.menu.interactiveRebaseFromCommit', defaultMessage: 'Interactive rebase from this commit...' }),
              () => {
                if (!repoId)
                  return notifyError(
                    t({
                      id: 'commitContext.toast.openRepositoryInteractiveRebase',
                      defaultMessage: 'Open a repository before starting an interactive rebase.',
                    }),
                  );
                setRebaseStart({ commitId: target.id, summary: target.summary });
              },
              'menu-interactive-rebase',
            )}
            {restorePoint
              ? item(
                  t({ id: 'commitContext.menu.lastRestorePoint', defaultMessage: 'Last Quarn restore point...' }),
                  () => setRestoreOpen(true),
                  'menu-restore-point',
                )
              : null}
            {advanced
              ? item(
                  t({ id: 'commitContext.menu.cherryPickNoCommit', defaultMessage: 'Cherry-pick (No commit)' }),
                  () => askPick('cherry-pick-no-commit'),
                  'menu-cherry-pick-no-commit',
                )
              : item(t({ id: 'commitContext.menu.cherryPick', defaultMessage: 'Cherry-pick' }), () => askPick('cherry-pick'), 'menu-cherry-pick')}
            {advanced
              ? item(
                  t({ id: 'commitContext.menu.revertNoCommit', defaultMessage: 'Revert (No commit)' }),
                  () => askPick('revert-no-commit'),
                  'menu-revert-no-commit',
                )
              : item(t({ id: 'commitContext.menu.revertCommit', defaultMessage: 'Revert commit' }), () => askPick('revert'), 'menu-revert')}
            {item(t({ id: 'commitContext.menu.softResetHere', defaultMessage: 'Soft reset current branch here' }), () => ask('reset-soft'), 'menu-reset-soft')}
            {advanced
              ? item(
                  t({ id: 'commitContext.menu.hardResetHere', defaultMessage: 'HARD reset current branch here' }),
                  () => ask('reset-hard'),
                  'menu-reset-hard',
                )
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
            {restorePoint
              ? item(t({ id: 'commitContext.menu.lastRestorePoint', defaultMessage: 'Last Quarn restore point...' }), () => setRestoreOpen(true))
              : null}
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
