// One event of the safety timeline: where it comes from, the commit it left, what happened, and
// the actions on the commits around it (rescue only for reflog moves).
import { useIntl } from 'react-intl';
import type { SafetyEvent } from '../../rewrite';
import type { SafetyTimelineActions } from './safetyTimelineActions';
import { SEVERITY_TONE } from './safetyTimelineModel';

export function TimelineButton({ label, onClick, testId }: { label: string; onClick: () => void; testId?: string }) {
  return (
    <button type="button" data-testid={testId} className="rounded border border-border px-1.5 py-0.5 hover:bg-surface-hover" onClick={onClick}>
      {label}
    </button>
  );
}

export function SafetyEventItem({ event, actions }: { event: SafetyEvent; actions: SafetyTimelineActions }) {
  const t = useIntl().formatMessage;
  const { compare, copyDiff, rescue, reveal } = actions;
  return (
    <li data-testid="safety-event" data-event-id={event.id} data-severity={event.severity} className="rounded border border-border p-1.5">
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
        <TimelineButton label={t({ id: 'safetyTimeline.action.compare', defaultMessage: 'Compare' })} onClick={() => compare(event)} testId="safety-compare" />
        <TimelineButton label={t({ id: 'safetyTimeline.action.copyDiff', defaultMessage: 'Copy diff' })} onClick={() => void copyDiff(event)} />
        {event.source === 'reflog' ? (
          <>
            <TimelineButton
              label={t({ id: 'safetyTimeline.action.rescueBefore', defaultMessage: 'Rescue before' })}
              onClick={() => void rescue(event, 'before')}
              testId="safety-rescue-before"
            />
            <TimelineButton
              label={t({ id: 'safetyTimeline.action.rescueAfter', defaultMessage: 'Rescue after' })}
              onClick={() => void rescue(event, 'after')}
              testId="safety-rescue-after"
            />
          </>
        ) : null}
        <TimelineButton label={t({ id: 'safetyTimeline.action.revealBefore', defaultMessage: 'Reveal before' })} onClick={() => reveal(event.beforeCommit)} />
        <TimelineButton label={t({ id: 'safetyTimeline.action.revealAfter', defaultMessage: 'Reveal after' })} onClick={() => reveal(event.afterCommit)} />
      </div>
    </li>
  );
}
