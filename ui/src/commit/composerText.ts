// The composer's texts are looked up by id with their English beside them.
import { useIntl } from 'react-intl';

export type ComposerText = (id: string, defaultMessage: string, values?: Record<string, unknown>) => string;

export function useComposerText(): ComposerText {
  const intl = useIntl();
  return (id, defaultMessage, values) => intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
}
