// The confirmation of one commit-menu action (rebase, merge, reset, cherry-pick, revert): explains
// what moves, offers the mainline parent of a merge commit and the safety stash of a reset, and
// runs the action while staying open so a failure shows inside.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { callCommand } from '../bridge/bridge';
import { ActionDialog } from '../shared/dialogs/ActionDialog';
import { useHistory } from '../session/history/historyStore';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { MergePreflightCard } from './preflight/MergePreflightCard';
import { useToastStore } from '../shared/notices/toastStore';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import type { InfoBox, RiskLevel } from '../shared/recovery/types';
import { useRepo } from '../session/pageSession';
import { useStatus } from '../session/status/statusStore';
import { mergeRef } from './preflight/preflight';
import { followUpSummary, readHeadCommit, type HistoryActionSummary } from './actionSummary';
import { confirmAction, isResetKind, offersSafetyStash, runPendingAction, showActionError, type PendingAction, type PendingOperations } from './pendingAction';

const shortHead = (head: string | null) => (head ? head.replace(/^refs\/(heads|remotes|tags)\//, '') : null);

export interface HistoryActionDialogProps {
  action: PendingAction;
  onClose(): void;
  /** A rebase reported a restore point. */
  onRestorePoint?(point: unknown): void;
  /** A reset, or a pick that moved HEAD, finished. */
  onSummary?(summary: HistoryActionSummary): void;
}

export function HistoryActionDialog({ action, onClose, onRestorePoint, onSummary }: HistoryActionDialogProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const repoId = useRepo((s) => s.repoId);
  const head = useRepo((s) => s.head);
  const hasLocalChanges = useStatus((s) => s.repoId === repoId && s.changeCount > 0);
  const entries = useHistory((s) => s.entries);
  const [mainline, setMainline] = useState(1);
  const [safetyStash, setSafetyStash] = useState(true);
  const { kind, commitId, summary, parents } = action;
  const sha = commitId.slice(0, 7);
  const current = shortHead(head) ?? t({ id: 'commitContext.detachedHead', defaultMessage: 'Detached HEAD' });
  const commitText = `${sha} ${summary}`;
  const currentRow = { label: t({ id: 'commitContext.detail.currentRef', defaultMessage: 'Current ref' }), value: current };
  const after = t({ id: 'commitContext.info.afterAction', defaultMessage: 'After this action' });
  const repositoryBadge = t({ id: 'commitContext.badge.repositoryAction', defaultMessage: 'Repository Action' });

  let title: string;
  let confirm: string;
  let risk: RiskLevel = 'medium';
  let description: string;
  let details = [currentRow];
  let boxes: InfoBox[] = [];
  let loading: string;
  let badge = repositoryBadge;
  let extra: React.ReactNode = null;
  switch (kind) {
    case 'rebase':
      title = t({ id: 'commitContext.dialog.rebase.title', defaultMessage: 'Rebase current branch' });
      confirm = t({ id: 'commitContext.dialog.rebase.confirm', defaultMessage: 'Rebase branch' });
      description = t({ id: 'commitContext.dialog.rebase.description', defaultMessage: 'Replay the commits of {head} onto {sha}.' }, { head: current, sha });
      details = [currentRow, { label: t({ id: 'commitContext.detail.replayOnto', defaultMessage: 'Replay onto' }), value: commitText }];
      boxes = [
        {
          title: after,
          tone: 'warning',
          items: [
            t({
              id: 'commitContext.info.rebase.rewrite',
              defaultMessage: 'Commits of the current branch get new ids; conflicts stop the rebase for you to resolve.',
            }),
          ],
        },
      ];
      loading = t({ id: 'commitContext.loading.rebasing', defaultMessage: 'Rebasing...' });
      extra = <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={commitId} operation="rebase" />;
      break;
    case 'merge':
      title = t({ id: 'commitContext.dialog.merge.title', defaultMessage: 'Merge into current branch' });
      confirm = title;
      risk = hasLocalChanges ? 'high' : 'medium';
      badge = t({ id: 'commitContext.badge.guardedMerge', defaultMessage: 'Quarn guarded merge' });
      description = t({ id: 'commitContext.dialog.merge.description', defaultMessage: 'Merge {sha} into {head}.' }, { head: current, sha });
      details = [
        currentRow,
        { label: t({ id: 'commitContext.detail.mergeFrom', defaultMessage: 'Merge from' }), value: commitText },
        {
          label: t({ id: 'commitContext.detail.sourceType', defaultMessage: 'Source type' }),
          value: t({ id: 'commitContext.detail.commit', defaultMessage: 'Commit' }),
        },
        {
          label: t({ id: 'commitContext.detail.quarnRestorePoint', defaultMessage: 'Quarn restore point' }),
          value: t({ id: 'commitContext.detail.createdBeforeMerge', defaultMessage: 'Created before merge' }),
        },
      ];
      boxes = [
        {
          title: t({ id: 'commitContext.info.merge.safetyLayer', defaultMessage: 'Quarn safety layer' }),
          tone: 'info',
          items: [t({ id: 'commitContext.info.merge.restorePoint', defaultMessage: 'A restore point of the current branch tip is saved before the merge.' })],
        },
        {
          title: after,
          tone: 'info',
          items: [
            t(
              { id: 'commitContext.info.merge.integrate', defaultMessage: '{head} will merge or fast-forward to {sha}, depending on ancestry.' },
              { head: current, sha },
            ),
          ],
        },
      ];
      loading = t({ id: 'commitContext.loading.merging', defaultMessage: 'Merging...' });
      extra = <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={commitId} operation="merge" />;
      break;
    case 'reset-soft':
    case 'reset-hard':
    case 'reset-mixed': {
      const moveTo = { label: t({ id: 'commitContext.detail.moveTo', defaultMessage: 'Move to' }), value: commitText };
      details = [currentRow, moveTo];
      loading = t({ id: 'commitContext.loading.resetting', defaultMessage: 'Resetting...' });
      if (kind === 'reset-soft') {
        title = t({ id: 'commitContext.dialog.softReset.title', defaultMessage: 'Soft reset current branch' });
        confirm = t({ id: 'commitContext.dialog.softReset.confirm', defaultMessage: 'Soft reset' });
        risk = 'low';
        description = t(
          { id: 'commitContext.dialog.softReset.description', defaultMessage: 'Move {head} to {sha} and keep every change staged.' },
          { head: current, sha },
        );
        boxes = [
          {
            title: after,
            tone: 'info',
            items: [t({ id: 'commitContext.info.resetSoft.staged', defaultMessage: 'The changes of the commits above stay staged in the index.' })],
          },
        ];
      } else if (kind === 'reset-hard') {
        title = t({ id: 'commitContext.dialog.hardReset.title', defaultMessage: 'Hard reset current branch' });
        confirm = t({ id: 'commitContext.dialog.hardReset.confirm', defaultMessage: 'Hard reset' });
        risk = 'high';
        description = t(
          { id: 'commitContext.dialog.hardReset.description', defaultMessage: 'Move {head} to {sha} and discard the index and working tree changes.' },
          { head: current, sha },
        );
        boxes = [
          {
            title: after,
            tone: 'danger',
            items: [t({ id: 'commitContext.info.resetHard.discard', defaultMessage: 'Uncommitted changes are discarded unless a safety stash keeps them.' })],
          },
        ];
      } else {
        title = t({ id: 'commitContext.dialog.reset.title', defaultMessage: 'Reset current branch' });
        confirm = t({ id: 'commitContext.dialog.reset.confirm', defaultMessage: 'Reset branch' });
        description = t(
          { id: 'commitContext.dialog.reset.description', defaultMessage: 'Move {head} to {sha} and keep the changes in the working tree, unstaged.' },
          { head: current, sha },
        );
        boxes = [
          {
            title: after,
            tone: 'warning',
            items: [
              t({ id: 'commitContext.info.resetMixed.worktree', defaultMessage: 'The changes of the commits above stay in the working tree, unstaged.' }),
            ],
          },
        ];
      }
      if (offersSafetyStash(kind, hasLocalChanges)) {
        extra = (
          <label className="flex items-start gap-2 rounded-xl border border-border px-3 py-2 text-sm">
            <input type="checkbox" data-testid="safety-stash" checked={safetyStash} onChange={(event) => setSafetyStash(event.target.checked)} />
            <span>
              <span className="font-semibold">{t({ id: 'commitContext.safetyStash.title', defaultMessage: 'Create a safety stash before reset' })}</span>
              <span className="block text-text-muted">
                {t({
                  id: 'commitContext.safetyStash.description',
                  defaultMessage: 'Local changes, untracked files included, are stashed first so they can be restored.',
                })}
              </span>
            </span>
          </label>
        );
      }
      break;
    }
    default: {
      const revert = kind.startsWith('revert');
      const noCommit = kind.endsWith('-no-commit');
      title = revert
        ? t({ id: 'commitContext.dialog.revert.title', defaultMessage: 'Revert commit' })
        : t({ id: 'commitContext.dialog.cherryPick.title', defaultMessage: 'Cherry-pick commit' });
      confirm = title;
      description = revert
        ? noCommit
          ? t(
              { id: 'commitContext.dialog.revertNoCommit.description', defaultMessage: 'Apply the reverse of {sha} to {head} without committing.' },
              { head: current, sha },
            )
          : t({ id: 'commitContext.dialog.revert.description', defaultMessage: 'Add a commit to {head} that undoes {sha}.' }, { head: current, sha })
        : noCommit
          ? t(
              { id: 'commitContext.dialog.cherryPickNoCommit.description', defaultMessage: 'Apply the changes of {sha} to {head} without committing.' },
              { head: current, sha },
            )
          : t({ id: 'commitContext.dialog.cherryPick.description', defaultMessage: 'Copy {sha} onto {head} as a new commit.' }, { head: current, sha });
      details = [currentRow, { label: t({ id: 'commitContext.detail.selectedCommit', defaultMessage: 'Selected commit' }), value: commitText }];
      boxes = [
        {
          title: after,
          tone: noCommit ? 'warning' : 'info',
          items: [
            noCommit
              ? t({ id: 'commitContext.info.noCommit.applied', defaultMessage: 'The changes are applied to the working tree and index; nothing is committed.' })
              : revert
                ? t({ id: 'commitContext.info.revert.historyIntact', defaultMessage: 'History stays intact: the revert is a new commit.' })
                : t({ id: 'commitContext.info.cherryPick.newCommit', defaultMessage: 'A new commit with the same changes is added to the current branch.' }),
          ],
        },
      ];
      loading = revert
        ? t({ id: 'commitContext.loading.reverting', defaultMessage: 'Reverting...' })
        : t({ id: 'commitContext.loading.cherryPicking', defaultMessage: 'Cherry-picking...' });
      if (parents.length > 1) {
        const summaryOf = (id: string) => entries.find((entry) => entry.id === id)?.summary ?? '';
        extra = (
          <fieldset className="rounded-xl border border-border px-3 py-2 text-sm" data-testid="mainline-choice">
            <legend className="font-semibold">{t({ id: 'commitContext.mainline.title', defaultMessage: 'Mainline parent' })}</legend>
            <p className="text-text-muted">
              {t({
                id: 'commitContext.mainline.description',
                defaultMessage: 'A merge commit has several parents; choose the one its changes are measured against.',
              })}
            </p>
            {parents.map((parent, index) => (
              <label key={parent} className="flex items-center gap-2">
                <input type="radio" name="mainline" value={index + 1} checked={mainline === index + 1} onChange={() => setMainline(index + 1)} />
                <span dir="auto">
                  {t({ id: 'commitContext.mainline.option', defaultMessage: 'Parent {index}' }, { index: index + 1 })}{' '}
                  <code className="font-mono">{parent.slice(0, 7)}</code> {summaryOf(parent)}
                </span>
              </label>
            ))}
          </fieldset>
        );
      }
    }
  }

  const ops: PendingOperations = {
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

  return (
    <ActionDialog
      isOpen
      title={title}
      description={description}
      confirmLabel={confirm}
      badge={badge}
      danger={isResetKind(kind)}
      riskLevel={risk}
      details={details}
      infoBoxes={boxes}
      extraContent={extra}
      loadingLabel={loading}
      onClose={onClose}
      onConfirm={async () => {
        if (!useRepo.getState().repoId) {
          throw new Error(
            kind === 'rebase'
              ? t({ id: 'commitContext.toast.openRepositoryRebase', defaultMessage: 'Open a repository before rebasing.' })
              : isResetKind(kind)
                ? t({ id: 'commitContext.toast.openRepositoryReset', defaultMessage: 'Open a repository before resetting history.' })
                : t({ id: 'commitContext.toast.openRepositoryRunAction', defaultMessage: 'Open a repository before running this action.' }),
          );
        }
        const shownRepo = useRepo.getState().repoId ?? '';
        const headBefore = await readHeadCommit(callCommand, shownRepo);
        let done = null as { outcome: Awaited<ReturnType<typeof runPendingAction>>; followUp: HistoryActionSummary | null } | null;
        await confirmAction(
          async () => {
            const outcome = await runPendingAction(action, { mainline, safetyStash: offersSafetyStash(kind, hasLocalChanges) && safetyStash }, ops);
            if (outcome.notice) useToastStore.getState().show(t(outcome.notice), 'success');
            const target = { id: commitId, summary };
            const moved = outcome.summaryKind && headBefore && !isResetKind(kind) ? await readHeadCommit(callCommand, shownRepo) : null;
            done = { outcome, followUp: followUpSummary(outcome.summaryKind, useRepo.getState().head, target, headBefore, moved) };
          },
          { close: onClose, showError: showActionError },
        );
        if (done?.outcome.restorePoint) onRestorePoint?.(done.outcome.restorePoint);
        if (done?.followUp) onSummary?.(done.followUp);
      }}
    />
  );
}
