// What the safety timeline's buttons do: reveal or compare the commits around a movement, copy the
// diff between them, or create a recovery branch at either side of a reflog move. Nothing here
// changes history; every failure is said.
import type { IntlShape } from 'react-intl';
import { copyCommitDiffForRange } from '../inspector/commitDiffExport';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import { useBranches } from '../../session/refs/referenceStores';
import { rescueBranchName, type SafetyEvent } from '../../rewrite';
import { copiedDiffMessage, hasRange } from './safetyTimelineModel';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function safetyTimelineActions(t: IntlShape['formatMessage'], repoId: string | null) {
  const toast = useToastStore.getState();
  const reveal = (commit: string | undefined) => {
    if (commit) useHistory.getState().requestRevealCommit(commit);
  };
  const compare = (event: SafetyEvent) => {
    if (event.beforeCommit && hasRange(event)) useHistory.getState().setCompareBase(event.beforeCommit);
    reveal(event.afterCommit);
  };
  const copyDiff = async (event: SafetyEvent) => {
    const missing = t({ id: 'safetyTimeline.toast.noDiff', defaultMessage: 'No safety timeline diff is available to copy.' });
    const { beforeCommit: oldSha, afterCommit: newSha } = event;
    if (!repoId || !oldSha || !newSha || !hasRange(event)) return toast.show(missing, 'error', ERROR_DURATION_MS);
    try {
      const mode = useLayoutStore.getState().commitInspectorDiffMode;
      const result = await copyCommitDiffForRange({ repoId, oldSha, newSha, diffKind: mode });
      if (!result.text.trim()) return toast.show(missing, 'error', ERROR_DURATION_MS);
      toast.show(t(copiedDiffMessage(mode, result.fallbackFiles), { semantic: result.semanticFiles, fallback: result.fallbackFiles }), 'success');
    } catch (error) {
      toast.show(
        t({ id: 'safetyTimeline.toast.copyFailed', defaultMessage: 'Failed to copy safety diff: {error}' }, { error: errorText(error) }),
        'error',
        ERROR_DURATION_MS,
      );
    }
  };
  const rescue = async (event: SafetyEvent, side: 'before' | 'after') => {
    const commit = side === 'before' ? event.beforeCommit : event.afterCommit;
    if (!repoId || !commit || !event.reflog) {
      return toast.show(
        side === 'before'
          ? t({ id: 'safetyTimeline.toast.noRescueCommitBefore', defaultMessage: 'The reflog entry has no commit before the move to recover.' })
          : t({ id: 'safetyTimeline.toast.noRescueCommitAfter', defaultMessage: 'The reflog entry has no commit after the move to recover.' }),
        'error',
        ERROR_DURATION_MS,
      );
    }
    const name = rescueBranchName(side, event.reflog.index, commit);
    try {
      await useBranches.getState().create(repoId, name, commit, false);
      const sha = commit.slice(0, 7);
      toast.show(
        side === 'before'
          ? t(
              { id: 'safetyTimeline.toast.rescuedBefore', defaultMessage: 'Recovery branch {name} created at {sha}, the commit before the move.' },
              { name, sha },
            )
          : t(
              { id: 'safetyTimeline.toast.rescuedAfter', defaultMessage: 'Recovery branch {name} created at {sha}, the commit after the move.' },
              { name, sha },
            ),
        'success',
      );
    } catch (error) {
      if (isActionHandled(error)) return;
      toast.show(
        t({ id: 'safetyTimeline.toast.rescueFailed', defaultMessage: 'Failed to create recovery branch: {error}' }, { error: errorText(error) }),
        'error',
        ERROR_DURATION_MS,
      );
    }
  };
  return { reveal, compare, copyDiff, rescue };
}

export type SafetyTimelineActions = ReturnType<typeof safetyTimelineActions>;
