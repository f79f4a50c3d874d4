// The repo tab dashboard: signals on inactive tabs, their legend, background fetching and branch focus.
import { LayoutDashboard } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { RadioRow, SettingsCard, Toggle } from '../../shared/SettingsParts';
import { DASHBOARD_LEGEND } from './generalTexts';

export function RepoTabsCard() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<LayoutDashboard size={16} />}
      title={intl.formatMessage({ id: 'settings.general.repoTabs.title', defaultMessage: 'Repo Tab Dashboard' })}
      description={intl.formatMessage({
        id: 'settings.general.repoTabs.description',
        defaultMessage: 'Keep inactive repository tabs informative so the top bar behaves like a command center instead of a passive tab strip.',
      })}
    >
      <Toggle
        testId="settings-tab-signals"
        label={intl.formatMessage({ id: 'settings.general.repoTabs.title', defaultMessage: 'Repo Tab Dashboard' })}
        checked={state.inactiveTabSignalsEnabled}
        onChange={actions.setInactiveTabSignalsEnabled}
        stateText={
          state.inactiveTabSignalsEnabled
            ? intl.formatMessage({ id: 'settings.general.repoTabs.monitoringOn', defaultMessage: 'MONITORING ON' })
            : intl.formatMessage({ id: 'settings.general.repoTabs.monitoringOff', defaultMessage: 'MONITORING OFF' })
        }
      />
      <div className="rounded-lg border border-border p-3 text-xs">
        <p className="mb-1 font-semibold text-text">{intl.formatMessage({ id: 'settings.general.repoTabs.legend', defaultMessage: 'Dashboard legend' })}</p>
        <ul className="flex flex-col gap-1 text-text-muted">
          {DASHBOARD_LEGEND.map(([badge, label, text]) => (
            <li key={badge} className="flex gap-2">
              <span className="shrink-0 rounded border border-border px-1 font-mono text-[10px] text-text" dir="ltr" translate="no">
                {badge}
              </span>
              <span>
                <strong className="text-text">{intl.formatMessage(label)}</strong> {intl.formatMessage(text)}
              </span>
            </li>
          ))}
        </ul>
        <p className="mt-2 text-text-muted">
          {intl.formatMessage({
            id: 'settings.general.repoTabs.cadence',
            defaultMessage: 'Signals are sampled in round-robin so hidden repositories stay informative without keeping every full runtime hot at once.',
          })}
        </p>
      </div>
      <div>
        <p className="text-sm font-semibold text-text">
          {intl.formatMessage({ id: 'settings.general.repoTabs.autoFetch', defaultMessage: 'Auto-fetch inactive tabs' })}
        </p>
        <p className="mb-2 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'settings.general.repoTabs.autoFetchDescription',
            defaultMessage: 'Periodically fetch remotes for inactive tabs in the background so ahead/behind indicators stay closer to the server state.',
          })}
        </p>
        <Toggle
          testId="settings-auto-fetch"
          label={intl.formatMessage({ id: 'settings.general.repoTabs.autoFetch', defaultMessage: 'Auto-fetch inactive tabs' })}
          checked={state.inactiveTabAutoFetchEnabled}
          disabled={!state.inactiveTabSignalsEnabled}
          onChange={actions.setInactiveTabAutoFetchEnabled}
          stateText={
            state.inactiveTabAutoFetchEnabled
              ? intl.formatMessage({ id: 'settings.general.repoTabs.autoFetchOn', defaultMessage: 'AUTO-FETCH ON' })
              : intl.formatMessage({ id: 'settings.general.repoTabs.autoFetchOff', defaultMessage: 'AUTO-FETCH OFF' })
          }
        />
        <p className="mt-2 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'settings.general.repoTabs.autoFetchHint',
            defaultMessage:
              'Conservative cadence by design. One inactive repo is fetched at a time so the dashboard stays useful without turning every tab into a noisy background worker.',
          })}
        </p>
      </div>
      <div>
        <p className="mb-2 text-sm font-semibold text-text">
          {intl.formatMessage({ id: 'settings.general.branchFocus.title', defaultMessage: 'Workspace branch focus' })}
        </p>
        <RadioRow
          name="settings-branch-focus"
          value={state.branchFocusMode}
          onChange={actions.setBranchFocusMode}
          options={[
            { value: 'prioritized', label: intl.formatMessage({ id: 'settings.general.branchFocus.focusFirst', defaultMessage: 'Focus first' }) },
            { value: 'focused-only', label: intl.formatMessage({ id: 'settings.general.branchFocus.focusOnly', defaultMessage: 'Focus only' }) },
            { value: 'all', label: intl.formatMessage({ id: 'settings.general.branchFocus.showAll', defaultMessage: 'Show all' }) },
          ]}
        />
        <p className="mt-2 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'settings.general.branchFocus.hint',
            defaultMessage:
              'Focus follows the active branch, its upstream and the main branch context. Choose whether the workspace should prioritize that context, hide unrelated refs, or keep every branch visible.',
          })}
        </p>
      </div>
    </SettingsCard>
  );
}
