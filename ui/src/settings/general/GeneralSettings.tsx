// The General section: language, history dates, diff preferences, the repository tab dashboard,
// smart workspaces, the commit panel, the environment health monitor, telemetry and diagnostics.
import { Activity, BarChart3, CalendarClock, Columns2, Globe, LayoutDashboard, PanelRightClose, Sparkles } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { SUPPORTED_LOCALES } from '../../shared/locale/locales';
import { useBridgeAvailable, useLocale } from '../../shared/contexts';
import { LtrData } from '../../shared/DataText';
import { RadioRow, SettingsCard, Toggle } from '../../shared/SettingsParts';
import { useDiagnosticExport, useTelemetry } from './telemetry';

function Steps({ steps }: { steps: ReadonlyArray<[string, string]> }) {
  return (
    <ul className="flex flex-col gap-1 text-xs text-text-muted">
      {steps.map(([marker, text]) => (
        <li key={marker} className="flex gap-2">
          <span className="shrink-0 font-mono font-semibold text-accent" translate="no">
            {marker}
          </span>
          <span>{text}</span>
        </li>
      ))}
    </ul>
  );
}

function LanguageCard() {
  const intl = useIntl();
  const { locale, setLocale } = useLocale();
  const info = SUPPORTED_LOCALES.find((entry) => entry.code === locale);
  // These three lines are in no catalogue: they read the same in every locale.
  const status =
    info?.status === 'debug'
      ? 'Debug locale'
      : (info?.status as string) === 'preview'
        ? 'Preview locale: untranslated strings fall back to English.'
        : 'Complete locale';
  return (
    <SettingsCard
      icon={<Globe size={16} />}
      title={
        <>
          {intl.formatMessage({ id: 'app.language', defaultMessage: 'Display Language' })} <span translate="no">({info?.nativeName ?? locale})</span>
        </>
      }
      description={intl.formatMessage({
        id: 'settings.language.description',
        defaultMessage: 'Choose the language for the interface. Changes apply immediately.',
      })}
    >
      <div className="text-xs text-text-muted">
        <span>{intl.formatMessage({ id: 'settings.language.selectedLabel', defaultMessage: 'Selected language' })}</span>
        <p className="text-sm font-semibold text-text" data-testid="settings-language-native" translate="no">
          {info?.nativeName ?? locale}
        </p>
        <p data-testid="settings-language-status" translate="no">
          {status}
        </p>
      </div>
      <select
        aria-label={intl.formatMessage({ id: 'settings.general.language.aria', defaultMessage: 'Language' })}
        className="w-64 rounded-md border border-border bg-surface px-2 py-1.5 text-sm text-text"
        value={locale}
        onChange={(event) => setLocale(event.target.value)}
      >
        {SUPPORTED_LOCALES.map((entry) => (
          <option key={entry.code} value={entry.code} translate="no">
            {entry.nativeName}
          </option>
        ))}
      </select>
    </SettingsCard>
  );
}

function TelemetryCard() {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  const telemetry = useTelemetry(bridge);
  const diagnostics = useDiagnosticExport();
  const shown = telemetry.enabled === true;
  const policy: ReadonlyArray<[string, string]> = [
    [
      intl.formatMessage({ id: 'settings.general.diagnostics.localLabel', defaultMessage: 'LOCAL:' }),
      intl.formatMessage({
        id: 'settings.general.diagnostics.localDescription',
        defaultMessage: 'Diagnostics are exported to a local folder first. Ostrel does not upload them automatically.',
      }),
    ],
    [
      intl.formatMessage({ id: 'settings.general.diagnostics.noLabel', defaultMessage: 'NO:' }),
      intl.formatMessage({
        id: 'settings.general.diagnostics.noDescription',
        defaultMessage: 'No source code, commit messages, repository file contents, personal tokens or user identity should be included.',
      }),
    ],
    [
      intl.formatMessage({ id: 'settings.general.diagnostics.reviewLabel', defaultMessage: 'REVIEW:' }),
      intl.formatMessage({
        id: 'settings.general.diagnostics.reviewDescription',
        defaultMessage:
          'The bundle is sanitized before writing, but you should still open the generated README and inspect files before sending them to a beta coordinator.',
      }),
    ],
  ];
  return (
    <SettingsCard
      icon={<BarChart3 size={16} />}
      title={intl.formatMessage({ id: 'app.telemetry.title', defaultMessage: 'Telemetry' })}
      description={intl.formatMessage({
        id: 'settings.general.diagnostics.description',
        defaultMessage: 'Beta diagnostics are local exports only. Ostrel never uploads diagnostics automatically; you choose if and when to share a bundle.',
      })}
      testId="settings-telemetry"
    >
      <Toggle
        testId="settings-telemetry-switch"
        label={intl.formatMessage({ id: 'app.telemetry.title', defaultMessage: 'Telemetry' })}
        checked={shown}
        disabled={!bridge || telemetry.saving || telemetry.enabled === undefined}
        onChange={(next) => void telemetry.change(next)}
        stateText={
          shown
            ? intl.formatMessage({ id: 'settings.general.diagnostics.optInEnabled', defaultMessage: 'OPT-IN ENABLED' })
            : intl.formatMessage({ id: 'settings.general.diagnostics.optInDisabled', defaultMessage: 'OPT-IN DISABLED' })
        }
      />
      {!bridge ? (
        <p className="text-xs text-warning">
          {intl.formatMessage({ id: 'settings.general.bridgeDisconnected', defaultMessage: 'Backend bridge not connected.' })}
        </p>
      ) : null}
      {telemetry.error ? (
        <p role="alert" className="text-xs text-danger" data-testid="settings-telemetry-error">
          {telemetry.error}
        </p>
      ) : null}
      <div className="rounded-lg border border-border bg-surface-muted/50 p-3">
        <p className="text-xs font-semibold text-text">
          {intl.formatMessage({ id: 'settings.general.diagnostics.privacyPolicy', defaultMessage: 'Beta privacy policy' })}
        </p>
        <Steps steps={policy} />
      </div>
      <div className="rounded-lg border border-border p-3">
        <p className="text-xs font-semibold text-text">
          {intl.formatMessage({ id: 'settings.general.diagnostics.bundleTitle', defaultMessage: 'Local diagnostic bundle' })}
        </p>
        <p className="mt-1 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'settings.general.diagnostics.bundleDescription',
            defaultMessage: 'Creates a local folder with sanitized runtime diagnostics and MCP audit logs when available. Nothing is sent automatically.',
          })}
        </p>
        <button
          type="button"
          className="mt-2 rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-hover disabled:opacity-50"
          disabled={!bridge || diagnostics.exporting}
          onClick={() => void diagnostics.run()}
        >
          {diagnostics.exporting
            ? intl.formatMessage({ id: 'settings.general.diagnostics.exporting', defaultMessage: 'Exporting...' })
            : intl.formatMessage({ id: 'settings.general.diagnostics.export', defaultMessage: 'Export diagnostics' })}
        </button>
        {diagnostics.result ? (
          <div className="mt-2 rounded-md border border-risk-low-border bg-risk-low-bg p-2 text-xs text-text" data-testid="settings-export-result">
            <p className="font-semibold text-success">
              {intl.formatMessage({ id: 'settings.general.diagnostics.bundleCreated', defaultMessage: 'Diagnostic bundle created locally.' })}
            </p>
            <p>
              <LtrData>{diagnostics.result.directory}</LtrData>
            </p>
            <p>
              {intl.formatMessage(
                { id: 'settings.general.diagnostics.manifest', defaultMessage: 'Manifest: {path}' },
                { path: <LtrData key="path">{diagnostics.result.manifest_path}</LtrData> },
              )}
            </p>
            <p className="text-text-muted">{diagnostics.result.privacy_note}</p>
          </div>
        ) : null}
        {diagnostics.error ? (
          <p role="alert" className="mt-2 text-xs text-danger" data-testid="settings-export-error">
            {diagnostics.error}
          </p>
        ) : null}
      </div>
    </SettingsCard>
  );
}

export default function GeneralSettings() {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <div className="flex flex-col gap-4" data-section="general">
      <LanguageCard />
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
      <SettingsCard
        icon={<Columns2 size={16} />}
        title={intl.formatMessage({ id: 'app.diffPrefs.title', defaultMessage: 'Diff View Preferences' })}
        description={intl.formatMessage({
          id: 'settings.general.diffPrefs.description',
          defaultMessage: 'Choose your preferred default view for code changes. You can always toggle this per-file.',
        })}
      >
        <p className="text-xs font-semibold text-text-muted">
          {intl.formatMessage({ id: 'settings.general.diffPrefs.engine', defaultMessage: 'Diff engine' })}
        </p>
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
            {(
              [
                [
                  '3 chg',
                  t('settings.general.repoTabs.localActivity', 'Local activity:'),
                  t(
                    'settings.general.repoTabs.localActivityDescription',
                    'compact badges show uncommitted changes or unseen history updates while that repo tab was inactive.',
                  ),
                ],
                [
                  '+0/-2',
                  t('settings.general.repoTabs.incomingUpdates', 'Incoming updates:'),
                  t(
                    'settings.general.repoTabs.incomingUpdatesDescription',
                    'the upstream is ahead, so that repository likely needs a fetch, pull or review before the next push.',
                  ),
                ],
                [
                  '+2/-0',
                  t('settings.general.repoTabs.outgoingCommits', 'Outgoing commits:'),
                  t('settings.general.repoTabs.outgoingCommitsDescription', 'the local branch is ahead and has work ready to publish.'),
                ],
                [
                  'conflict',
                  t('settings.general.repoTabs.blockedByConflicts', 'Blocked by conflicts:'),
                  t(
                    'settings.general.repoTabs.blockedByConflictsDescription',
                    'if an inactive repo is mid-merge, rebase, cherry-pick or revert with unresolved conflicts, the tab advertises that immediately instead of looking like ordinary dirty work.',
                  ),
                ],
                [
                  'undo',
                  t('settings.general.repoTabs.recoveryReady', 'Recovery ready:'),
                  t(
                    'settings.general.repoTabs.recoveryReadyDescription',
                    'the repo has a saved Quarn restore point with undo or redo available, so you can jump straight into recovery without opening the repo first.',
                  ),
                ],
              ] as const
            ).map(([badge, label, text]) => (
              <li key={badge} className="flex gap-2">
                <span className="shrink-0 rounded border border-border px-1 font-mono text-[10px] text-text" dir="ltr" translate="no">
                  {badge}
                </span>
                <span>
                  <strong className="text-text">{label}</strong> {text}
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
      <SettingsCard
        icon={<PanelRightClose size={16} />}
        title={intl.formatMessage({ id: 'settings.general.commitPanel.title', defaultMessage: 'Commit Panel Behaviour' })}
        description={intl.formatMessage({
          id: 'settings.general.commitPanel.description',
          defaultMessage:
            'Let the right commit panel step out of the way while you browse graph history, then expand it again when you need to stage or commit.',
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
      <TelemetryCard />
    </div>
  );
}

function enabledText(intl: ReturnType<typeof useIntl>, on: boolean): string {
  return on
    ? intl.formatMessage({ id: 'settings.general.status.enabled', defaultMessage: 'ENABLED' })
    : intl.formatMessage({ id: 'settings.general.status.disabled', defaultMessage: 'DISABLED' });
}
