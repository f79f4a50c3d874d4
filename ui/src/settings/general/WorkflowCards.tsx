// The General section's single-setting cards: history dates, diff preferences, smart workspaces,
// the commit panel and the environment health monitor.
import { Activity, CalendarClock, Columns2, PanelRightClose, Sparkles } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { RadioRow, SettingsCard, Toggle } from '../../shared/SettingsParts';
import { enabledText, Steps } from './generalParts';

export function HistoryDatesCard() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<CalendarClock size={16} />}
      title={intl.formatMessage({ id: 'settings.general.historyDates.title', defaultMessage: 'History Dates' })}
      description={intl.formatMessage({
        id: 'settings.general.historyDates.description',
        defaultMessage: 'Choose how dates are displayed in the commit history. Absolute shows the exact date, relative shows how long ago.',
      })}
    >
      <RadioRow
        name="settings-date-format"
        value={state.dateFormat}
        onChange={actions.setDateFormat}
        options={[
          { value: 'absolute', label: intl.formatMessage({ id: 'settings.general.historyDates.exact', defaultMessage: 'Show exact date' }) },
          { value: 'relative', label: intl.formatMessage({ id: 'settings.general.historyDates.relative', defaultMessage: 'Show relative time' }) },
        ]}
      />
    </SettingsCard>
  );
}

export function DiffPrefsCard() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<Columns2 size={16} />}
      title={intl.formatMessage({ id: 'app.diffPrefs.title', defaultMessage: 'Diff View Preferences' })}
      description={intl.formatMessage({
        id: 'settings.general.diffPrefs.description',
        defaultMessage: 'Choose your preferred default view for code changes. You can always toggle this per-file.',
      })}
    >
      <p className="text-xs font-semibold text-text-muted">{intl.formatMessage({ id: 'settings.general.diffPrefs.engine', defaultMessage: 'Diff engine' })}</p>
      <RadioRow
        name="settings-diff-engine"
        value={state.defaultDiffMode}
        onChange={actions.setDefaultDiffMode}
        options={[
          { value: 'standard', label: intl.formatMessage({ id: 'settings.general.diffPrefs.standard', defaultMessage: 'Standard Diff' }) },
          {
            value: 'semantic',
            label: intl.formatMessage({ id: 'settings.general.diffPrefs.semantic', defaultMessage: 'Semantic Diff' }),
            badge: intl.formatMessage({ id: 'settings.general.diffPrefs.ai', defaultMessage: 'AI' }),
          },
        ]}
      />
      <p className="text-xs font-semibold text-text-muted">
        {intl.formatMessage({ id: 'settings.general.diffPrefs.layout', defaultMessage: 'Text diff layout' })}
      </p>
      <RadioRow
        name="settings-diff-layout"
        value={state.textDiffViewMode}
        onChange={actions.setTextDiffViewMode}
        options={[
          { value: 'split', label: intl.formatMessage({ id: 'settings.general.diffPrefs.split', defaultMessage: 'Split view' }) },
          { value: 'unified', label: intl.formatMessage({ id: 'settings.general.diffPrefs.unified', defaultMessage: 'Unified view' }) },
        ]}
      />
      <p className="text-xs text-text-muted">
        {intl.formatMessage({
          id: 'settings.general.diffPrefs.hint',
          defaultMessage: 'Applies to the commit inspector and the main diff panel, and stays saved across sessions.',
        })}
      </p>
    </SettingsCard>
  );
}

export function SmartWorkspaceCard() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<Sparkles size={16} />}
      title={intl.formatMessage({ id: 'app.smartWorkspace.title', defaultMessage: 'Smart Workspaces' })}
      description={intl.formatMessage({
        id: 'app.smartWorkspace.desc',
        defaultMessage: "Enhance your flow. Ostrel manages your dirty working directory so you don't have to.",
      })}
    >
      <Toggle
        testId="settings-auto-stash"
        label={intl.formatMessage({ id: 'app.smartWorkspace.title', defaultMessage: 'Smart Workspaces' })}
        checked={state.autoStashEnabled}
        onChange={actions.setAutoStashEnabled}
        stateText={enabledText(intl, state.autoStashEnabled)}
      />
      <Steps
        steps={[
          ['->', intl.formatMessage({ id: 'app.smartWorkspace.step1', defaultMessage: 'Switching away automatically creates a temporary stash.' })],
          ['<-', intl.formatMessage({ id: 'app.smartWorkspace.step2', defaultMessage: 'Returning populates your changes back instantly.' })],
        ]}
      />
    </SettingsCard>
  );
}

export function CommitPanelCard() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<PanelRightClose size={16} />}
      title={intl.formatMessage({ id: 'settings.general.commitPanel.title', defaultMessage: 'Commit Panel Behaviour' })}
      description={intl.formatMessage({
        id: 'settings.general.commitPanel.description',
        defaultMessage: 'Let the right commit panel step out of the way while you browse graph history, then expand it again when you need to stage or commit.',
      })}
    >
      <Toggle
        testId="settings-auto-collapse"
        label={intl.formatMessage({ id: 'settings.general.commitPanel.title', defaultMessage: 'Commit Panel Behaviour' })}
        checked={state.autoCollapseCommitPanel}
        onChange={actions.setAutoCollapseCommitPanel}
        stateText={
          state.autoCollapseCommitPanel
            ? intl.formatMessage({ id: 'settings.general.commitPanel.autoCollapseOn', defaultMessage: 'AUTO-COLLAPSE ON' })
            : intl.formatMessage({ id: 'settings.general.commitPanel.autoCollapseOff', defaultMessage: 'AUTO-COLLAPSE OFF' })
        }
      />
      <Steps
        steps={[
          [
            '[1]',
            intl.formatMessage({
              id: 'settings.general.commitPanel.step1',
              defaultMessage: 'When enabled, selecting commits in the graph collapses the commit panel into a slim rail so the history gets more room.',
            }),
          ],
          [
            '[2]',
            intl.formatMessage({
              id: 'settings.general.commitPanel.step2',
              defaultMessage: 'You can expand it again from the rail at any time while inspecting history.',
            }),
          ],
        ]}
      />
    </SettingsCard>
  );
}

export function HealthMonitorCard() {
  const intl = useIntl();
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<Activity size={16} />}
      title={intl.formatMessage({ id: 'app.healthMonitor.title', defaultMessage: 'Environment Health Monitor' })}
      description={intl.formatMessage({
        id: 'app.healthMonitor.desc',
        defaultMessage: 'Keep your dev environment consistent. Detects changes in dependencies or configs.',
      })}
    >
      <Toggle
        testId="settings-health-monitor"
        label={intl.formatMessage({ id: 'app.healthMonitor.title', defaultMessage: 'Environment Health Monitor' })}
        checked={state.hooksEnabled}
        onChange={actions.setHooksEnabled}
        stateText={enabledText(intl, state.hooksEnabled)}
      />
      <Steps
        steps={[
          [
            'SCAN',
            intl.formatMessage({
              id: 'app.healthMonitor.step1',
              defaultMessage: 'Scans for changes in critical files (package.json, etc.) after pull/checkout.',
            }),
          ],
          // Nothing runs without the user's approval: the commands are offered, not run.
          [
            'SYNC',
            intl.formatMessage({
              id: 'app.healthMonitor.step2',
              defaultMessage: 'Proposes the commands (npm install, migrations) that keep you in sync, for you to approve and run.',
            }),
          ],
        ]}
      />
    </SettingsCard>
  );
}
