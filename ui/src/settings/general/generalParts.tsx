// Small pieces the General section's cards share: a list of marked steps and the on/off status text.
import type { IntlShape } from 'react-intl';

export function Steps({ steps }: { steps: ReadonlyArray<[string, string]> }) {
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

export function enabledText(intl: IntlShape, on: boolean): string {
  return on
    ? intl.formatMessage({ id: 'settings.general.status.enabled', defaultMessage: 'ENABLED' })
    : intl.formatMessage({ id: 'settings.general.status.disabled', defaultMessage: 'DISABLED' });
}
