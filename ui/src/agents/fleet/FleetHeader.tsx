// The radar's header with its refresh button, the refresh's message, and the summary tiles.
import { useIntl } from 'react-intl';
import { Radar, RefreshCw } from 'lucide-react';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { fleetSummary, type FleetEntry } from './fleetModel';

export function FleetHeader({ refreshing, message, onRefresh }: { refreshing: boolean; message: string | null; onRefresh: () => void }) {
  const intl = useIntl();
  return (
    <>
      <header className="flex flex-wrap items-start gap-3">
        <Radar size={22} aria-hidden="true" className="mt-1 text-accent" />
        <div className="min-w-0 flex-1">
          <h1 className="text-lg font-bold">{intl.formatMessage({ id: 'fleet.title', defaultMessage: 'Fleet Radar' })}</h1>
          <p className="text-sm text-text-muted">
            {intl.formatMessage({
              id: 'fleet.description',
              defaultMessage: 'Every repository you have open or opened recently, ranked by what needs attention first.',
            })}
          </p>
          <p className="mt-1 text-xs text-text-muted">
            {intl.formatMessage({
              id: 'fleet.privacy',
              defaultMessage:
                'Privacy and performance: this panel reads last-observed local snapshots and recent repo names only. It does not run automatic fetches; ahead/behind stays local until a fetch updates tracking refs.',
            })}
          </p>
        </div>
        <button type="button" className={BUTTON_NEUTRAL} disabled={refreshing} onClick={onRefresh} data-testid="fleet-refresh">
          <RefreshCw size={14} aria-hidden="true" className={refreshing ? 'animate-spin' : ''} />
          {refreshing
            ? intl.formatMessage({ id: 'fleet.refresh.running', defaultMessage: 'Refreshing...' })
            : intl.formatMessage({ id: 'fleet.refresh.button', defaultMessage: 'Refresh open tabs' })}
        </button>
      </header>
      {message ? (
        <p
          role="status"
          data-testid="fleet-message"
          className="rounded-xl border border-risk-medium-border bg-risk-medium-bg px-3 py-2 text-sm text-risk-medium [overflow-wrap:anywhere]"
        >
          {message}
        </p>
      ) : null}
    </>
  );
}

export function FleetSummary({ fleet }: { fleet: readonly FleetEntry[] }) {
  const intl = useIntl();
  const counts = fleetSummary(fleet);
  const tiles = [
    ['tracked', intl.formatMessage({ id: 'fleet.summary.tracked', defaultMessage: 'Tracked' }), counts.tracked],
    ['attention', intl.formatMessage({ id: 'fleet.summary.attention', defaultMessage: 'Attention' }), counts.attention],
    ['tabs', intl.formatMessage({ id: 'fleet.summary.openTabs', defaultMessage: 'Open tabs' }), counts.tabs],
    ['scan', intl.formatMessage({ id: 'fleet.summary.needScan', defaultMessage: 'Need scan' }), counts.scan],
  ] as const;
  return (
    <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
      {tiles.map(([id, label, value]) => (
        <div key={id} data-tile={id} className="rounded-xl border border-border bg-surface px-3 py-2">
          <div className="text-xs font-semibold tracking-wide text-text-muted uppercase">{label}</div>
          <LtrData className="text-xl font-bold">
            {intl.formatMessage({ id: 'fleet.summary.value', defaultMessage: '{count, number}' }, { count: value })}
          </LtrData>
        </div>
      ))}
    </div>
  );
}
