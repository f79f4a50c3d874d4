// Restore points and HEAD reflog movements of the shown repository in one read-only list, with
// compare, copy-diff, reveal and rescue-branch actions. Rescue only creates a branch; anything
// destructive still goes through the guarded dialogs.
import { useEffect, useMemo, useState } from 'react';
import { useIntl } from 'react-intl';
import { useReflog } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { getRecoveryTimeline, useRecoveryTimeline, type RestorePoint } from '../../session/tabs/repoTabs';
import { buildSafetyEvents } from '../../rewrite';
import { readLatestRestorePoint } from '../restorePointRead';
import { filterSafetyEvents, SAFETY_FILTERS, type SafetyFilter } from './safetyTimelineModel';
import { safetyTimelineActions } from './safetyTimelineActions';
import { SafetyEventItem, TimelineButton } from './SafetyEventItem';

/** The shown repository's safety events, newest restore point first; loading the reflog on open. */
function useSafetyEvents(repoId: string | null) {
  const repoPath = useRepo((s) => s.path);
  const checkpoint = useRepo((s) => s.rebaseCheckpoint) as RestorePoint | null;
  const reflog = useReflog((s) => s.entries);
  const byPath = useRecoveryTimeline((s) => s.checkpointsByRepoPath);
  useEffect(() => {
    if (!repoId) return;
    void useReflog.getState().load(repoId, { refName: 'HEAD', limit: 12 });
    readLatestRestorePoint();
  }, [repoId]);
  return useMemo(() => {
    const recent = repoPath ? getRecoveryTimeline({ checkpointsByRepoPath: byPath }, repoPath) : [];
    return buildSafetyEvents(checkpoint ? [checkpoint, ...recent] : recent, reflog);
  }, [checkpoint, byPath, repoPath, reflog]);
}

export function SafetyTimeline({ onClose }: { onClose(): void }) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const repoId = useRepo((s) => s.repoId);
  const reflogLoading = useReflog((s) => s.loading);
  const reflogError = useReflog((s) => s.error);
  const [filter, setFilter] = useState<SafetyFilter>('all');
  const events = useSafetyEvents(repoId);
  const shown = filterSafetyEvents(events, filter);
  const actions = safetyTimelineActions(t, repoId);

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
        <TimelineButton label={t({ id: 'safetyTimeline.close', defaultMessage: 'Close' })} onClick={onClose} />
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
            {SAFETY_FILTERS.map(([value, label]) => (
              <button
                key={value}
                type="button"
                aria-pressed={filter === value}
                data-testid={`safety-filter-${value}`}
                className={`rounded border px-1.5 py-0.5 ${filter === value ? 'border-accent text-accent' : 'border-border'}`}
                onClick={() => setFilter(value)}
              >
                {t(label)}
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
                <SafetyEventItem key={event.id} event={event} actions={actions} />
              ))}
            </ol>
          )}
        </>
      )}
    </section>
  );
}
