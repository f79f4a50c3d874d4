// The display language: the chosen locale, how complete it is, and the picker.
import { Globe } from 'lucide-react';
import { useIntl } from 'react-intl';
import { SUPPORTED_LOCALES } from '../../shared/locale/locales';
import { useLocale } from '../../shared/contexts';
import { SettingsCard } from '../../shared/SettingsParts';
import { localeStatusText } from './generalModel';

export function LanguageCard() {
  const intl = useIntl();
  const { locale, setLocale } = useLocale();
  const info = SUPPORTED_LOCALES.find((entry) => entry.code === locale);
  const status = localeStatusText(info?.status);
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
