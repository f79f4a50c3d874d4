// Telemetry as the backend reports it, the beta privacy policy, and the local diagnostic export.
import { BarChart3 } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useBridgeAvailable } from '../../shared/contexts';
import { LtrData } from '../../shared/DataText';
import { SettingsCard, Toggle } from '../../shared/SettingsParts';
import { Steps } from './generalParts';
import { useDiagnosticExport, useTelemetry } from './telemetry';

export function TelemetryCard() {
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
