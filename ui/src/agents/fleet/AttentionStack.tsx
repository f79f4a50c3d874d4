// The attention stack: the first repositories that deserve a person's review, each a way to it.
import { useIntl } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import type { FleetEntry } from './fleetModel';
import { goTo, STATE_TONE } from './fleetTexts';

export function AttentionStack({ stack }: { stack: readonly FleetEntry[] }) {
  const intl = useIntl();
  return (
    <section className="rounded-xl border border-border bg-surface px-3 py-2.5" data-testid="fleet-stack">
      <div className="mb-1 flex items-center gap-2">
        <h2 className="font-semibold">{intl.formatMessage({ id: 'fleet.stack.title', defaultMessage: 'Attention Stack' })}</h2>
        <span className="rounded-full bg-surface-muted px-2 text-xs">
          {intl.formatMessage({ id: 'fleet.stack.count', defaultMessage: '{count, plural, one {# item} other {# items}}' }, { count: stack.length })}
        </span>
      </div>
      <p className="mb-2 text-xs text-text-muted">
        {intl.formatMessage({ id: 'fleet.stack.description', defaultMessage: 'The next repositories that deserve human review.' })}
      </p>
      {stack.length === 0 ? (
        <p className="text-sm text-text-muted">
          {intl.formatMessage({ id: 'fleet.stack.empty', defaultMessage: 'No repository currently needs attention from cached signals.' })}
        </p>
      ) : (
        <ol className="space-y-1">
          {stack.slice(0, 6).map((entry, index) => (
            <li key={entry.id}>
              <button
                type="button"
                data-stack-item={entry.id}
                onClick={() => goTo(entry, entry.state === 'recovery')}
                className="flex w-full items-center gap-2 rounded-lg px-2 py-1 text-start text-sm hover:bg-surface-hover"
              >
                <LtrData className="w-5 shrink-0 text-text-muted">{index + 1}</LtrData>
                <bdi className="shrink-0 font-medium">{entry.name}</bdi>
                <bdi className="min-w-0 flex-1 truncate text-xs text-text-muted">{entry.actionHint}</bdi>
                <bdi className={`shrink-0 rounded-full border px-2 text-xs ${STATE_TONE[entry.state]}`}>{entry.attentionLabel}</bdi>
              </button>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
