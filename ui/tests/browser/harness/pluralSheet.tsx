// Every plural message of the English catalogue at the counts the plural test reads, formatted in
// the page's locale (the locale's catalogue over English, as the page loads them).
import { useIntl } from 'react-intl';
import english from '../../../src/shared/locale/messages/en.json';

export const PLURAL_COUNTS = [0, 1, 2, 3, 11, 100];
// Sample values for the other placeholders plural messages use.
const VALUES = { remoteName: 'origin', operation: 'merge', sessions: 'cli-1' };
const PLURAL_IDS = Object.entries(english as Record<string, string>)
  .filter(([, text]) => /\{\s*\w+\s*,\s*plural\s*,/.test(text))
  .map(([id]) => id);

export function PluralSheet() {
  const intl = useIntl();
  return (
    <div data-sheet="plurals" className="flex flex-col gap-1 bg-bg p-4 text-sm text-text">
      {PLURAL_IDS.flatMap((id) =>
        PLURAL_COUNTS.map((count) => (
          <p key={`${id}-${count}`} data-plural={id} data-count={count}>
            {intl.formatMessage({ id }, { ...VALUES, count })}
          </p>
        )),
      )}
    </div>
  );
}
