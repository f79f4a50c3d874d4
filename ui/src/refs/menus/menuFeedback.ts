// How the ref menus report: through toasts, and a failure the recovery flow has not taken over
// is shown and then rethrown so the open dialog stays and shows it too.
import { useIntl } from 'react-intl';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import type { Format } from './branchMenuModel';

export const toast = () => useToastStore.getState();

export const failLoudly = (error: unknown): never => {
  if (!isActionHandled(error)) toast().error(errorText(error));
  throw error;
};

export function useFormat(): Format {
  const intl = useIntl();
  return (descriptor, values) => intl.formatMessage(descriptor, values);
}
