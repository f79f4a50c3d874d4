// What the commit menu's items do for one commit: each command runs and then closes the menu. A
// command that needs an open repository says so instead of running.
import type { IntlShape } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { useCheckoutFlowStore } from '../../refs';
import type { PendingKind } from '../../rewrite';
import type { useCommitMenuDialogs } from './CommitMenuDialogs';
import { COMMIT_MENU_MESSAGES, openRepositoryForPick } from './commitMenuEntries';

export type Formatter = IntlShape['formatMessage'];
export type CommitMenuDialogState = ReturnType<typeof useCommitMenuDialogs>;

export async function copyText(text: string, success: string, failure: (error: string) => string) {
  try {
    await navigator.clipboard.writeText(text);
    useToastStore.getState().show(success, 'success');
  } catch (error) {
    useToastStore.getState().show(failure(error instanceof Error ? error.message : String(error)), 'error', ERROR_DURATION_MS);
  }
}

export const notifyError = (message: string) => useToastStore.getState().show(message, 'error', ERROR_DURATION_MS);

export interface CommitMenuContext {
  t: Formatter;
  repoId: string | null;
  dialogs: CommitMenuDialogState;
  closeMenu: () => void;
}

/** What the menu for one commit is given; its history sections take the same. */
export interface SingleCommitMenuProps {
  context: CommitMenuContext;
  target: HistoryEntry;
  isWip: boolean;
  advanced: boolean;
  checkedOut: boolean;
  graphStyle: string;
  compareBase: string | null;
  hasRestorePoint: boolean;
}

/** Wraps an action so that the menu closes once it has run. */
export const closing =
  ({ closeMenu }: CommitMenuContext) =>
  (action: () => void) =>
  () => {
    action();
    closeMenu();
  };

export const copyFailure = (t: Formatter) => (error: string) => t(COMMIT_MENU_MESSAGES.failedToCopy, { error });

/** The commands for a multi-selection, oldest first. */
export function batchCommands(context: CommitMenuContext, batch: HistoryEntry[]) {
  const { t, dialogs } = context;
  const run = closing(context);
  const count = batch.length;
  const history = useHistory.getState();
  return {
    cherryPick: run(() => dialogs.setBatchAction({ kind: 'cherry-pick', commits: batch })),
    revert: run(() => dialogs.setBatchAction({ kind: 'revert', commits: batch })),
    compare: run(() => {
      history.setCompareBase(batch[0].id);
      history.selectCommit(batch[count - 1].id);
      useToastStore.getState().show(t(COMMIT_MENU_MESSAGES.comparisonOpened), 'success');
    }),
    copyShas: run(
      () =>
        void copyText(
          batch.map((entry) => entry.id).join('\n'),
          t({ id: 'commitContext.toast.batchShasCopied', defaultMessage: '{count} commit SHAs copied.' }, { count }),
          copyFailure(t),
        ),
    ),
    clear: run(() => history.clearCommitSelection()),
  };
}

/** The commands for one commit. */
export function commitCommands(context: CommitMenuContext, target: HistoryEntry) {
  const { t, repoId, dialogs } = context;
  const run = closing(context);
  const history = useHistory.getState();
  const openBranch = (checkout: boolean) => {
    if (!repoId)
      return notifyError(t({ id: 'commitContext.toast.openRepositoryCreateBranches', defaultMessage: 'Open a repository before creating branches.' }));
    dialogs.setBranchTarget({ entry: target, checkout });
  };
  const ask = (kind: PendingKind) => dialogs.setPending({ kind, commitId: target.id, summary: target.summary, parents: [...target.parents] });
  return {
    checkout: (advanced: boolean) =>
      run(() => {
        if (!repoId)
          return notifyError(t({ id: 'commitContext.toast.openRepositoryCheckout', defaultMessage: 'Open a repository before checking out commits.' }));
        useCheckoutFlowStore.getState().requestCommitCheckout(target.id, target.summary, advanced);
      }),
    openBranch: (checkout: boolean) => run(() => openBranch(checkout)),
    copySha: run(() => void copyText(target.id, t({ id: 'commitContext.toast.commitShaCopied', defaultMessage: 'Commit SHA copied.' }), copyFailure(t))),
    createTag: run(() => dialogs.setTagTarget(target.id)),
    toggleGraphStyle: (graphStyle: string) => run(() => useLayoutStore.getState().actions.setGraphStyle(graphStyle === 'simple' ? 'cyber' : 'simple')),
    copyMessage: run(() => {
      void (async () => {
        let message = target.summary;
        try {
          const details = repoId ? await (sendCommand('rpc_commit_details', { repoId, commitSha: target.id }) as Promise<{ message?: string }>) : null;
          if (details?.message?.trim()) message = details.message.trim();
        } catch {
          // The summary is the message's first line; it stands in when the details cannot be read.
        }
        await copyText(message, t({ id: 'commitContext.toast.commitMessageCopied', defaultMessage: 'Commit message copied.' }), copyFailure(t));
      })();
    }),
    clearCompareBase: run(() => {
      history.clearCompareBase();
      useToastStore.getState().show(t({ id: 'commitContext.toast.compareBaseCleared', defaultMessage: 'Comparison base cleared.' }), 'info');
    }),
    setCompareBase: run(() => {
      history.setCompareBase(target.id);
      useToastStore
        .getState()
        .show(t({ id: 'commitContext.toast.compareBaseSet', defaultMessage: 'Comparison base set. Select another commit to inspect the range.' }), 'success');
    }),
    compareWithBase: run(() => {
      history.selectCommit(target.id);
      useToastStore.getState().show(t(COMMIT_MENU_MESSAGES.comparisonOpened), 'success');
    }),
    merge: run(() => {
      if (!repoId) return notifyError(t({ id: 'commitContext.toast.openRepositoryMerge', defaultMessage: 'Open a repository before merging commits.' }));
      ask('merge');
    }),
    rebase: run(() => ask('rebase')),
    interactiveRebase: run(() => {
      if (!repoId)
        return notifyError(
          t({ id: 'commitContext.toast.openRepositoryInteractiveRebase', defaultMessage: 'Open a repository before starting an interactive rebase.' }),
        );
      dialogs.setRebaseStart({ commitId: target.id, summary: target.summary });
    }),
    pick: (kind: PendingKind, needsRepository: boolean) =>
      run(() => {
        if (needsRepository && !repoId) return notifyError(t(openRepositoryForPick(kind)));
        ask(kind);
      }),
    openRestorePoint: run(() => dialogs.setRestoreOpen(true)),
    wipCompareBase: run(() =>
      notifyError(t({ id: 'commitContext.toast.cannotUseWipCompareBase', defaultMessage: 'Cannot use uncommitted changes as a compare base.' })),
    ),
  };
}

export type CommitCommands = ReturnType<typeof commitCommands>;
