// Where a failure nobody awaits goes: to the person as an error notice when it ends something
// they asked for, or to the log when it only concerns a follow-up (a refresh after a change) whose
// own view says when it is stale. A failure already shown (a recovery dialog) is not shown twice.
import { cleanErrorMessage, isActionHandled } from '../recovery/handled';
import { useToastStore } from './toastStore';

/** Shows the failure as an error notice, `what` first: "Could not open the link: …". */
export function showFailure(what: string): (error: unknown) => void {
  return (error) => {
    if (isActionHandled(error)) return;
    useToastStore.getState().error(`${what}: ${cleanErrorMessage(error)}`);
  };
}

/** Writes the failure to the log, `what` first. */
export function logFailure(what: string): (error: unknown) => void {
  return (error) => {
    console.warn(`${what}: ${cleanErrorMessage(error)}`);
  };
}
