// Restore points and HEAD reflog movements of the shown repository in one read-only list, with
// compare, copy-diff, reveal and rescue-branch actions. Rescue only creates a branch; anything
// destructive still goes through the guarded dialogs.
import { useEffect, useMemo, useState } from 'react';
import { useIntl } from 'react-intl';
import { copyCommitDiffForRange } from '../inspector/commitDiffExport';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { ERROR_DURATION_MS, useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';
import { useBranches, useReflog } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { getRecoveryTimeline, useRecoveryTimeline, type RestorePoint } from '../../session/tabs/repoTabs';
import { buildSafetyEvents, rescueBranchName, type SafetyEvent } from '../../rewrite';
import { readLatestRestorePoint } from '../restorePointRead';

type Filter = 'all' | 'care' | 'restore' | 'reflog';
const SEVERITY_TONE = { warning: 'border-danger/40 text-danger', attention: 'border-warning/40 text-warning', info: 'border-border text-text-muted' } as const;

export function SafetyTimeline({ onClose }: { onClose(): void }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const repoId = useRepo((s) => s.repoId);
  const repoPath = useRepo((s) => s.path);
  const checkpoint = useRepo((s) => s.rebaseCheckpoint) as RestorePoint | null;
  const reflog = useReflog((s) => s.entries);
  const reflogLoading = useReflog((s) => s.loading);
  const reflogError = useReflog((s) => s.error);
  const byPath = useRecoveryTimeline((s) => s.checkpointsByRepoPath);
  const [filter, setFilter] = useState<Filter>('all');

  useEffect(() => {
    if (!repoId) return;
    void useReflog.getState().load(repoId, { refName: 'HEAD', limit: 12 });
    readLatestRestorePoint();
  }, [repoId]);

  const events = useMemo(() => {
    const recent = repoPath ? getRecoveryTimeline({ checkpointsByRepoPath: byPath }, repoPath) : [];
    return buildSafetyEvents(checkpoint ? [checkpoint, ...recent] : recent, reflog);
  }, [checkpoint, byPath, repoPath, reflog]);
  const shown = events.filter((event) =>
    filter === 'care'
      ? event.severity === 'warning'
      : filter === 'restore'
        ? event.source === 'restore_point'
        : filter === 'reflog'
          ? event.source === 'reflog'
          : true,
  );

  const toast = useToastStore.getState();
  const reveal = (commit: string | undefined) => {
    if (commit) useHistory.getState().requestRevealCommit(commit);
  };
  const compare = (event: SafetyEvent) => {
    const history = useHistory.getState();
    if (event.beforeCommit && event.afterCommit && event.beforeCommit !== event.afterCommit) history.setCompareBase(event.beforeCommit);
    reveal(event.afterCommit);
  };
  const copyDiff = async (event: SafetyEvent) => {
    const missing = t({ id: 'safetyTimeline.toast.noDiff', defaultMessage: 'No safety timeline diff is available to copy.' });
    if (!repoId || !event.beforeCommit || !event.afterCommit || event.beforeCommit === event.afterCommit)
      return toast.show(missing, 'error', ERROR_DURATION_MS);
    try {
      const mode = useLayoutStore.getState().commitInspectorDiffMode;
      const result = await copyCommitDiffForRange({ repoId, oldSha: event.beforeCommit, newSha: event.afterCommit, diffKind: mode });
      if (!result.text.trim()) return toast.show(missing, 'error', ERROR_DURATION_MS);
      toast.show(
        mode === 'semantic' && result.fallbackFiles > 0
          ? t(
              {
                id: 'safetyTimeline.toast.diffCopiedMixed',
                defaultMessage: 'Safety diff copied. {semantic} semantic file(s), {fallback} standard fallback file(s).',
              },
              { semantic: result.semanticFiles, fallback: result.fallbackFiles },
            )
          : mode === 'semantic'
            ? t({ id: 'safetyTimeline.toast.semanticDiffCopied', defaultMessage: 'Semantic safety diff copied.' })
            : t({ id: 'safetyTimeline.toast.diffCopied', defaultMessage: 'Safety diff copied.' }),
        'success',
      );
    } catch (error) {
      toast.show(
        t(
          { id: 'safetyTimeline.toast.copyFailed', defaultMessage: 'Failed to copy safety diff: {error}' },
          { error: error instanceof Error ? error.message : String(error) },
        ),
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
        t(
          { id: 'safetyTimeline.toast.rescueFailed', defaultMessage: 'Failed to create recovery branch: {error}' },
          { error: error instanceof Error ? error.message : String(error) },
        ),
        'error',
        ERROR_DURATION_MS,
      );
    }
  };

  const button = (label: string, action: () => void, testId?: string) => (
    <button type="button" data-testid={testId} className="rounded border border-border px-1.5 py-0.5 hover:bg-surface-hover" onClick={action}>
      {label}
    </button>
  );
  const filters: Array<[Filter, string]> = [
    ['all', t({ id: 'safetyTimeline.filter.all', defaultMessage: 'All' })],
    ['care', t({ id: 'safetyTimeline.filter.needsCare', defaultMessage: 'Needs care' })],
    ['restore', t({ id: 'safetyTimeline.filter.restorePoints', defaultMessage: 'Restore points' })],
    ['reflog', t({ id: 'safetyTimeline.filter.reflog', defaultMessage: 'Reflog' })],
  ];

  return (
    <section data-testid="safety-timeline" className="w-full rounded-lg border border-border bg-surface p-2 text-xs">
      <div className="flex flex-wrap items-start gap-2">
        <div className="min-w-0 flex-1">
          <p className="font-semibold">{t({ id: 'safetyTimeline.title', defaultMessage: 'Safety Timeline' })}</p>
          <p className="text-text-muted">{t({ id: 'safetyTimeline.subtitle', defaultMessage: 'Restore points and reflog movements for the current repo' })}</p>
        </div>
        {reflogLoading ? (
          <span className="rounded bg-surface-muted px-1.5 py-0.5">{t({ id: 'safetyTimeline.loading', defaultMessage: 'Loading reflog' })}</span>
        ) : null}
        {button(t({ id: 'safetyTimeline.close', defaultMessage: 'Close' }), onClose)}
      </div>
      <p className="text-text-muted">
        {t({ id: 'safetyTimeline.readOnly', defaultMessage: 'This is read-only context. Destructive recovery still goes through Ostrel approval flows.' })}
      </p>
      {!repoId ? (
        <p className="mt-2">
          {t({ id: 'safetyTimeline.noRepository', defaultMessage: 'Open a repository to see restore points, reflog movements and recovery context.' })}
        </p>
      ) : (
        <>
          <div className="mt-2 flex flex-wrap items-center gap-1" role="group">
            {filters.map(([value, label]) => (
              <button
                key={value}
                type="button"
                aria-pressed={filter === value}
                data-testid={`safety-filter-${value}`}
                className={`rounded border px-1.5 py-0.5 ${filter === value ? 'border-accent text-accent' : 'border-border'}`}
                onClick={() => setFilter(value)}
              >
                {label}
              </button>
            ))}
            <span className="ml-auto text-text-muted" data-testid="safety-count">
              {t({ id: 'safetyTimeline.count', defaultMessage: '{shown} / {total} events' }, { shown: shown.length, total: events.length })}
            </span>
          </div>
          {events.length === 0 ? (
            <div className="mt-2 text-text-muted">
              <p>
                {t({
                  id: 'safetyTimeline.empty',
                  defaultMessage:
                    'No safety events recorded yet. Risky operations will appear here when Ostrel has a restore point or reflog movement to explain.',
                })}
              </p>
              {reflogError ? <p className="text-danger">{reflogError}</p> : null}
            </div>
          ) : (
            <ol className="mt-2 max-h-72 space-y-1 overflow-y-auto">
              {shown.map((event) => (
                <li
                  key={event.id}
                  data-testid="safety-event"
                  data-event-id={event.id}
                  data-severity={event.severity}
                  className="rounded border border-border p-1.5"
                >
                  <div className="flex items-center gap-2">
                    <span className={`rounded border px-1 ${SEVERITY_TONE[event.severity]}`}>
                      {event.source === 'restore_point'
                        ? t({ id: 'safetyTimeline.source.restorePoint', defaultMessage: 'Restore point' })
                        : t({ id: 'safetyTimeline.source.reflog', defaultMessage: 'Reflog' })}
                    </span>
                    <code className="font-mono text-text-muted">{event.afterCommit?.slice(0, 7)}</code>
                    <span className="min-w-0 truncate font-semibold" dir="auto">
                      {event.title}
                    </span>
                  </div>
                  <p className="truncate text-text-muted" dir="auto">
                    {event.summary}
                  </p>
                  <div className="mt-1 flex flex-wrap gap-1">
                    {button(t({ id: 'safetyTimeline.action.compare', defaultMessage: 'Compare' }), () => compare(event), 'safety-compare')}
                    {button(t({ id: 'safetyTimeline.action.copyDiff', defaultMessage: 'Copy diff' }), () => void copyDiff(event))}
                    {event.source === 'reflog' ? (
                      <>
                        {button(
                          t({ id: 'safetyTimeline.action.rescueBefore', defaultMessage: 'Rescue before' }),
                          () => void rescue(event, 'before'),
                          'safety-rescue-before',
                        )}
                        {button(
                          t({ id: 'safetyTimeline.action.rescueAfter', defaultMessage: 'Rescue after' }),
                          () => void rescue(event, 'after'),
                          'safety-rescue-after',
                        )}
                      </>
                    ) : null}
                    {button(t({ id: 'safetyTimeline.action.revealBefore', defaultMessage: 'Reveal before' }), () => reveal(event.beforeCommit))}
                    {button(t({ id: 'safetyTimeline.action.revealAfter', defaultMessage: 'Reveal after' }), () => reveal(event.afterCommit))}
                  </div>
                </li>
              ))}
            </ol>
          )}
        </>
      )}
    </section>
  );
}
