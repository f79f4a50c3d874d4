// An error text shown in the user's language: a coded error through its catalogue entry (its own
// text when the catalogue has none), any other through the caller's fallback, with the text itself
// below so nothing the application said is lost.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { LtrData } from './DataText';
import { errorMessageId, parseLocalizedError } from './localizedError';

export function LocalizedError({ error, fallback }: { error: unknown; fallback: MessageDescriptor }) {
  const intl = useIntl();
  const parsed = parseLocalizedError(error);
  // The application's own text is never read as a message pattern: braces in it stay text.
  const known = parsed.code !== null && Object.hasOwn(intl.messages, errorMessageId(parsed.code));
  const headline =
    parsed.code === null
      ? intl.formatMessage(fallback, parsed.values)
      : known
        ? intl.formatMessage({ id: errorMessageId(parsed.code) }, parsed.values)
        : parsed.message;
  return (
    <div className="space-y-1" data-testid="localized-error" data-error-code={parsed.code ?? undefined}>
      <p className="font-semibold">{headline}</p>
      {parsed.code === null || known ? (
        <p className="whitespace-pre-wrap break-words font-mono text-xs text-text-muted">
          <LtrData>{parsed.message}</LtrData>
        </p>
      ) : null}
    </div>
  );
}
