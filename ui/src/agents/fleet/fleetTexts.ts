// The fleet radar's words and tones: a state's label and colour, a filter's name, how long ago a
// repository was observed; and going to a repository from the radar.
import type { IntlShape } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { observationAge, type FleetEntry, type FleetFilter, type FleetState } from './fleetModel';

export const STATE_TONE: Record<FleetState, string> = {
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

export function stateLabel(intl: IntlShape, state: FleetState): string {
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

export function filterLabel(intl: IntlShape, filter: FleetFilter): string {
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

/** How long ago a repository was last observed, as the table's observed column says it. */
export function ageText(intl: IntlShape, observed: number | undefined, now: number): string {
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
      return intl.formatMessage({ id: 'fleet.age.date', defaultMessage: 'Last observed {date}' }, { date: intl.formatDate(age.time, { dateStyle: 'medium' }) });
  }
}

/** Focuses the repository's tab, or opens a recent one, in the code mode; with the safety timeline on request. */
export function goTo(entry: FleetEntry, safety: boolean) {
  const tabs = useRepoTabs.getState().actions;
  if (entry.source === 'tab') tabs.activateTab(entry.id);
  else tabs.addTab(entry.path, entry.name);
  const layout = useLayoutStore.getState().actions;
  layout.setActiveMode('code');
  if (safety) layout.setHistorySafetyTimelineOpen(true);
}
