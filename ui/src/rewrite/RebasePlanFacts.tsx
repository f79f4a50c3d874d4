// The rebase plan at a glance: where it starts, the base it replays onto, and how many commits it
// holds and keeps.
import { useIntl } from 'react-intl';
import { LtrData } from '../shared/DataText';
import type { InteractiveRebaseStart } from './interactiveRebaseTypes';

export function RebasePlanFacts({ start, base, total, remaining }: { start: InteractiveRebaseStart; base: string; total: number; remaining: number }) {
  const t = useIntl().formatMessage;
  return (
    <dl className="grid grid-cols-3 gap-2">
      <div className="rounded-xl border border-border px-3 py-2">
        <dt className="text-xs text-text-muted uppercase">{t({ id: 'interactiveRebase.startingPoint', defaultMessage: 'Starting point' })}</dt>
        <dd className="truncate" dir="auto">
          {start.commitId ? (
            <>
              <LtrData className="font-mono">{start.commitId.slice(0, 7)}</LtrData> {start.summary}
            </>
          ) : (
            t({ id: 'interactiveRebase.selectedCommit', defaultMessage: 'Selected commit' })
          )}
        </dd>
      </div>
      <div className="rounded-xl border border-border px-3 py-2">
        <dt className="text-xs text-text-muted uppercase">{t({ id: 'interactiveRebase.base', defaultMessage: 'Base' })}</dt>
        <dd data-testid="rebase-base">
          <LtrData className="font-mono">{base}</LtrData>
        </dd>
      </div>
      <div className="rounded-xl border border-border px-3 py-2">
        <dt className="text-xs text-text-muted uppercase">{t({ id: 'interactiveRebase.planSize', defaultMessage: 'Plan size' })}</dt>
        <dd data-testid="rebase-size">
          {t({ id: 'interactiveRebase.commits', defaultMessage: '{count, plural, one {# commit} other {# commits}}' }, { count: total })}
          {' · '}
          {t({ id: 'interactiveRebase.remaining', defaultMessage: '{count} remaining' }, { count: remaining })}
        </dd>
      </div>
    </dl>
  );
}
