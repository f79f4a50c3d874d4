// The "integrations" section (accounts and identity). This placeholder holds its place in the
// settings stage until the section itself is built here.
import { useIntl } from 'react-intl';

export default function IntegrationSettings() {
  const intl = useIntl();
  return (
    <div data-section="integrations" className="rounded-xl border border-dashed border-border p-6 text-sm text-text-muted">
      {intl.formatMessage({ id: 'settings.stage.integrationsPending', defaultMessage: 'Accounts & Identity settings are not available in this build yet.' })}
    </div>
  );
}
