// One repository in the fleet table: where it is, its state and what to do, its snapshot, when it
// was observed, and the ways to it.
import { useIntl } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import { isStale, observationTime, shownAttention, snapshotText, type FleetEntry } from './fleetModel';
import { ageText, goTo, stateLabel, STATE_TONE } from './fleetTexts';

export function FleetRow({ entry, refreshedAt, now }: { entry: FleetEntry; refreshedAt: Readonly<Record<string, number>>; now: number }) {
  const intl = useIntl();
  const observed = observationTime(entry, refreshedAt);
  const stale = isStale(entry, observed, now);
  const attention = shownAttention(entry, stale);
  const scanned = entry.source === 'tab' && !!entry.signal;
  const predicted = entry.signal?.potentialConflictActive || entry.metrics.potentialConflictCount > 0;
  const paths = entry.signal?.potentialConflictPaths ?? [];
  return (
    <tr data-entry={entry.id} data-state={entry.state} className="align-top">
      <td className="max-w-[22rem] px-3 py-2">
        <div className="flex items-center gap-1.5">
          <bdi className="font-medium" title={entry.path}>
            {entry.name}
          </bdi>
          {entry.active ? (
            <span className="rounded bg-accent/15 px-1 text-[10px] text-accent">
              {intl.formatMessage({ id: 'fleet.row.active', defaultMessage: 'active' })}
            </span>
          ) : null}
        </div>
        <LtrData className="block truncate text-xs text-text-muted">{entry.path}</LtrData>
        {predicted ? (
          <p className="text-xs text-danger" title={paths.join('\n')} data-testid="fleet-preflight">
            {intl.formatMessage(
              { id: 'fleet.row.preflight', defaultMessage: 'Preflight vs {target}: {paths}' },
              {
                target: entry.signal?.potentialConflictTarget || 'upstream',
                paths: paths.length > 0 ? paths.slice(0, 3).join(', ') : intl.formatMessage({ id: 'fleet.row.pathsPending', defaultMessage: 'paths pending' }),
              },
            )}
          </p>
        ) : null}
      </td>
      <td className="px-3 py-2">
        <span className={`rounded-full border px-2 py-0.5 text-xs whitespace-nowrap ${STATE_TONE[entry.state]}`}>{stateLabel(intl, entry.state)}</span>
        <p className="mt-1 text-xs" data-testid="fleet-attention">
          <bdi>{attention.label}</bdi>
        </p>
        <p className="text-xs text-text-muted" data-testid="fleet-hint">
          <bdi>{attention.hint}</bdi>
        </p>
      </td>
      <td className="px-3 py-2 text-xs">
        <LtrData>{snapshotText(entry.metrics)}</LtrData>
      </td>
      <td className="px-3 py-2 text-xs" data-testid="fleet-observed">
        {scanned ? (
          <>
            <span className={stale ? 'text-risk-medium' : 'text-text-muted'}>
              {stale
                ? intl.formatMessage({ id: 'fleet.observed.stale', defaultMessage: 'Stale snapshot' })
                : intl.formatMessage({ id: 'fleet.observed.local', defaultMessage: 'Local snapshot' })}
            </span>
            <div>
              <bdi>{ageText(intl, observed, now)}</bdi>
            </div>
          </>
        ) : (
          <>
            <span className="text-text-muted">{intl.formatMessage({ id: 'fleet.state.unknown', defaultMessage: 'Not scanned' })}</span>
            <div>{intl.formatMessage({ id: 'fleet.observed.openToCollect', defaultMessage: 'Open to collect local snapshot' })}</div>
          </>
        )}
      </td>
      <td className="px-3 py-2">
        <div className="flex gap-1">
          <button
            type="button"
            className="rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover"
            onClick={() => goTo(entry, false)}
            data-action="go"
          >
            {entry.source === 'tab'
              ? intl.formatMessage({ id: 'fleet.action.focus', defaultMessage: 'Focus' })
              : intl.formatMessage({ id: 'fleet.action.open', defaultMessage: 'Open' })}
          </button>
          {entry.state === 'recovery' ? (
            <button
              type="button"
              className="rounded border border-accent/40 px-2 py-0.5 text-xs text-accent hover:bg-accent/10"
              onClick={() => goTo(entry, true)}
              data-action="safety"
            >
              {intl.formatMessage({ id: 'fleet.action.safety', defaultMessage: 'Safety' })}
            </button>
          ) : null}
        </div>
      </td>
    </tr>
  );
}
