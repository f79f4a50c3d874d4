// The fleet radar: every open tab and recent repository in one table, ranked by what needs
// attention. It reads the tabs' stored signals and scans only when asked, and only open tabs.
import { useEffect, useMemo, useState } from 'react';
import { useIntl, type IntlShape } from 'react-intl';
import { Radar, RefreshCw } from 'lucide-react';
import { sendCommand } from '../../bridge/commands';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import { LtrData } from '../../shared/DataText';
import { suppressPageMenu } from '../../shared/pageMenu';
import { useRecents, useRepoTabs } from '../../session/tabs/repoTabs';
import {
  applyRadarReply,
  attentionStack,
  buildFleet,
  FLEET_FILTERS,
  isStale,
  matchesFilter,
  observationAge,
  observationTime,
  shownAttention,
  snapshotText,
  type FleetEntry,
  type FleetFilter,
  type FleetState,
} from './fleetModel';

const STATE_TONE: Record<FleetState, string> = {
  conflict: 'border-danger/40 bg-danger/10 text-danger',
  'potential-conflict': 'border-danger/30 bg-danger/5 text-danger',
  diverged: 'border-risk-medium-border bg-risk-medium-bg text-risk-medium',
  dirty: 'border-risk-medium-border bg-risk-medium-bg text-risk-medium',
  behind: 'border-info-box-border bg-info-box-bg text-upstream',
  unpublished: 'border-border bg-surface-muted text-text-muted',
  ahead: 'border-info-box-border bg-info-box-bg text-upstream',
  recovery: 'border-accent/40 bg-accent/10 text-accent',
  'new-history': 'border-accent/30 bg-accent/5 text-accent',
  clean: 'border-branch-border bg-branch-bg text-branch',
  unknown: 'border-border bg-surface-muted text-text-muted',
};

function stateLabel(intl: IntlShape, state: FleetState): string {
  switch (state) {
    case 'conflict':
      return intl.formatMessage({ id: 'fleet.state.conflict', defaultMessage: 'Conflict' });
    case 'potential-conflict':
      return intl.formatMessage({ id: 'fleet.state.potentialConflict', defaultMessage: 'Predicted conflict' });
    case 'diverged':
      return intl.formatMessage({ id: 'fleet.state.diverged', defaultMessage: 'Diverged' });
    case 'dirty':
      return intl.formatMessage({ id: 'fleet.state.dirty', defaultMessage: 'Dirty' });
    case 'behind':
      return intl.formatMessage({ id: 'fleet.state.behind', defaultMessage: 'Behind' });
    case 'unpublished':
      return intl.formatMessage({ id: 'fleet.state.unpublished', defaultMessage: 'No upstream' });
    case 'ahead':
      return intl.formatMessage({ id: 'fleet.state.ahead', defaultMessage: 'Ahead' });
    case 'recovery':
      return intl.formatMessage({ id: 'fleet.state.recovery', defaultMessage: 'Recovery' });
    case 'new-history':
      return intl.formatMessage({ id: 'fleet.state.newHistory', defaultMessage: 'New history' });
    case 'clean':
      return intl.formatMessage({ id: 'fleet.state.clean', defaultMessage: 'Clean' });
    default:
      return intl.formatMessage({ id: 'fleet.state.unknown', defaultMessage: 'Not scanned' });
  }
}

function filterLabel(intl: IntlShape, filter: FleetFilter): string {
  switch (filter) {
    case 'attention':
      return intl.formatMessage({ id: 'fleet.filter.attention', defaultMessage: 'Needs attention' });
    case 'local':
      return intl.formatMessage({ id: 'fleet.filter.local', defaultMessage: 'Local changes' });
    case 'remote':
      return intl.formatMessage({ id: 'fleet.filter.remote', defaultMessage: 'Remote drift' });
    case 'conflicts':
      return intl.formatMessage({ id: 'fleet.filter.conflicts', defaultMessage: 'Conflicts' });
    case 'recovery':
      return intl.formatMessage({ id: 'fleet.filter.recovery', defaultMessage: 'Recovery' });
    case 'unknown':
      return intl.formatMessage({ id: 'fleet.filter.unknown', defaultMessage: 'Not scanned' });
    default:
      return intl.formatMessage({ id: 'fleet.filter.all', defaultMessage: 'All' });
  }
}

function goTo(entry: FleetEntry, safety: boolean) {
  const tabs = useRepoTabs.getState().actions;
  if (entry.source === 'tab') tabs.activateTab(entry.id);
  else tabs.addTab(entry.path, entry.name);
  const layout = useLayoutStore.getState().actions;
  layout.setActiveMode('code');
  if (safety) layout.setHistorySafetyTimelineOpen(true);
}

export function FleetStageContent() {
  const intl = useIntl();
  const tabs = useRepoTabs((state) => state.tabs);
  const activeTabId = useRepoTabs((state) => state.activeTabId);
  const signals = useRepoTabs((state) => state.tabSignals);
  const recents = useRecents((state) => state.repos);
  const [filter, setFilter] = useState<FleetFilter>('all');
  const [message, setMessage] = useState<string | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const [refreshedAt, setRefreshedAt] = useState<Record<string, number>>({});
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);

  const fleet = useMemo(() => buildFleet(tabs, activeTabId, signals, recents), [tabs, activeTabId, signals, recents]);
  const stack = useMemo(() => attentionStack(fleet), [fleet]);
  const shown = fleet.filter((entry) => matchesFilter(entry, filter));

  async function refresh() {
    const scanned = fleet.filter((entry) => entry.source === 'tab' && entry.repoId).map((entry) => ({ id: entry.id, name: entry.name, repoId: entry.repoId! }));
    if (scanned.length === 0) {
      setMessage(
        intl.formatMessage({
          id: 'fleet.refresh.noTabs',
          defaultMessage: 'Open a repository tab first; recent repositories are not scanned in the background.',
        }),
      );
      return;
    }
    setMessage(null);
    setRefreshing(true);
    try {
      const reply = await sendCommand('rpc_repo_get_radar', { repoIds: scanned.map((tab) => tab.repoId), maxConcurrency: 4 });
      const at = Date.now();
      const setSignal = useRepoTabs.getState().actions.setTabSignal;
      const { errors, refreshed } = applyRadarReply(reply, scanned, at, setSignal);
      setRefreshedAt((old) => ({ ...old, ...Object.fromEntries(refreshed.map((id) => [id, at])) }));
      setNow(at);
      if (errors.length > 0) setMessage(errors.slice(0, 3).join(' | '));
    } catch (error) {
      setMessage(cleanErrorMessage(error));
    } finally {
      setRefreshing(false);
    }
  }

  const tiles = [
    ['tracked', intl.formatMessage({ id: 'fleet.summary.tracked', defaultMessage: 'Tracked' }), fleet.length],
    [
      'attention',
      intl.formatMessage({ id: 'fleet.summary.attention', defaultMessage: 'Attention' }),
      fleet.filter((entry) => entry.state !== 'clean' && entry.state !== 'unknown').length,
    ],
    [
      'tabs',
      intl.formatMessage({ id: 'fleet.summary.openTabs', defaultMessage: 'Open tabs' }),
      fleet.filter((entry) => entry.source === 'tab' && entry.repoId).length,
    ],
    ['scan', intl.formatMessage({ id: 'fleet.summary.needScan', defaultMessage: 'Need scan' }), fleet.filter((entry) => entry.state === 'unknown').length],
  ] as const;

  const ageText = (observed: number | undefined) => {
    const age = observationAge(observed, now);
    switch (age.kind) {
      case 'unknown':
        return intl.formatMessage({ id: 'fleet.age.unknown', defaultMessage: 'Last observed unknown' });
      case 'now':
        return intl.formatMessage({ id: 'fleet.age.now', defaultMessage: 'Last observed just now' });
      case 'minutes':
        return intl.formatMessage({ id: 'fleet.age.minutes', defaultMessage: 'Last observed {count}m ago' }, { count: age.count });
      case 'hours':
        return intl.formatMessage({ id: 'fleet.age.hours', defaultMessage: 'Last observed {count}h ago' }, { count: age.count });
      default:
        return intl.formatMessage(
          { id: 'fleet.age.date', defaultMessage: 'Last observed {date}' },
          { date: intl.formatDate(age.time, { dateStyle: 'medium' }) },
        );
    }
  };

  return (
    <div className="flex h-full min-h-0 flex-col gap-4 overflow-auto p-4 text-text" data-testid="fleet-stage" onContextMenu={suppressPageMenu}>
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
        <button type="button" className={BUTTON_NEUTRAL} disabled={refreshing} onClick={() => void refresh()} data-testid="fleet-refresh">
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
                {shown.map((entry) => {
                  const observed = observationTime(entry, refreshedAt);
                  const stale = isStale(entry, observed, now);
                  const attention = shownAttention(entry, stale);
                  const scanned = entry.source === 'tab' && !!entry.signal;
                  const predicted = entry.signal?.potentialConflictActive || entry.metrics.potentialConflictCount > 0;
                  const paths = entry.signal?.potentialConflictPaths ?? [];
                  return (
                    <tr key={entry.id} data-entry={entry.id} data-state={entry.state} className="align-top">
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
                                paths:
                                  paths.length > 0
                                    ? paths.slice(0, 3).join(', ')
                                    : intl.formatMessage({ id: 'fleet.row.pathsPending', defaultMessage: 'paths pending' }),
                              },
                            )}
                          </p>
                        ) : null}
                      </td>
                      <td className="px-3 py-2">
                        <span className={`rounded-full border px-2 py-0.5 text-xs whitespace-nowrap ${STATE_TONE[entry.state]}`}>
                          {stateLabel(intl, entry.state)}
                        </span>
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
                              <bdi>{ageText(observed)}</bdi>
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
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>
    </div>
  );
}
