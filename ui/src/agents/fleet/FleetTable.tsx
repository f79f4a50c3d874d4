// The fleet table: the filters, and a row per repository matching the chosen one.
import { useIntl } from 'react-intl';
import { FLEET_FILTERS, type FleetEntry, type FleetFilter } from './fleetModel';
import { filterLabel } from './fleetTexts';
import { FleetRow } from './FleetRow';

export interface FleetTableProps {
  fleet: readonly FleetEntry[];
  shown: readonly FleetEntry[];
  filter: FleetFilter;
  setFilter: (filter: FleetFilter) => void;
  refreshedAt: Readonly<Record<string, number>>;
  now: number;
}

export function FleetTable({ fleet, shown, filter, setFilter, refreshedAt, now }: FleetTableProps) {
  const intl = useIntl();
  return (
    <section className="rounded-xl border border-border bg-surface" data-testid="fleet-table">
      <div className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2.5">
        <div className="min-w-0 flex-1">
          <h2 className="font-semibold">{intl.formatMessage({ id: 'fleet.table.title', defaultMessage: 'Repository Fleet' })}</h2>
          <p className="text-xs text-text-muted">
            {intl.formatMessage({ id: 'fleet.table.description', defaultMessage: 'Open tabs are live; recent repositories are launch points.' })}
          </p>
        </div>
        <div role="group" className="flex flex-wrap gap-1">
          {FLEET_FILTERS.map((value) => (
            <button
              key={value}
              type="button"
              aria-pressed={filter === value}
              data-filter={value}
              onClick={() => setFilter(value)}
              className={`rounded-full border px-2 py-0.5 text-xs ${filter === value ? 'border-accent bg-accent/10 text-accent' : 'border-border text-text-muted hover:bg-surface-hover'}`}
            >
              {filterLabel(intl, value)}
            </button>
          ))}
        </div>
      </div>
      {shown.length === 0 ? (
        <p className="px-3 py-6 text-center text-sm text-text-muted" data-testid="fleet-empty">
          {fleet.length === 0
            ? intl.formatMessage({ id: 'fleet.table.emptyFleet', defaultMessage: 'Open or clone repositories to build a fleet radar.' })
            : intl.formatMessage({ id: 'fleet.table.emptyFilter', defaultMessage: 'No repositories match this filter.' })}
        </p>
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-sm">
            <thead className="text-start text-xs text-text-muted">
              <tr>
                {[
                  intl.formatMessage({ id: 'fleet.column.repository', defaultMessage: 'Repository' }),
                  intl.formatMessage({ id: 'fleet.column.status', defaultMessage: 'Status' }),
                  intl.formatMessage({ id: 'fleet.column.snapshot', defaultMessage: 'Local snapshot' }),
                  intl.formatMessage({ id: 'fleet.column.observed', defaultMessage: 'Observed' }),
                  intl.formatMessage({ id: 'fleet.column.action', defaultMessage: 'Action' }),
                ].map((label) => (
                  <th key={label} className="px-3 py-1.5 text-start font-semibold">
                    {label}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody className="divide-y divide-border">
              {shown.map((entry) => (
                <FleetRow key={entry.id} entry={entry} refreshedAt={refreshedAt} now={now} />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
