// The two ways out of a checkout that would overwrite local changes, each behind its own confirmation.
import { isActionHandled, type HandledError } from '../shared/recovery/handled';
import { discardThen, stashThen } from '../shared/recovery/localChanges';
import type { DetailRow, FailureInput, RecoveryAction, RecoverySpec } from '../shared/recovery/types';
import { formatMessage, type MessageDescriptor } from '../shared/messages';
import { autoStashPolicyBox } from './autoStashTexts';
import { safetyStashName } from './historyOperationNames';
import type { CheckoutOptions, HistoryOperations } from './historyOperationTypes';

/** A checkout refused for local changes, with what its recovery reaches of the page. */
export interface CheckoutOverwriteInput {
  repoId: string;
  target: string;
  head: string | null;
  options: CheckoutOptions;
  error: unknown;
  autoStashEnabled: boolean;
  operations: Pick<HistoryOperations, 'checkout' | 'discardAllLocalChanges'>;
  createStash(repoId: string, message: string, includeUntracked: boolean): Promise<void>;
  openRecovery(spec: RecoverySpec): void;
  openFailure(input: FailureInput): void;
  report(input: { action: 'checkout'; error: unknown; target: string }): HandledError;
  notify(message: string): void;
}

/** What both actions show: the target's name and the rows naming the current and target refs. */
export interface OverwriteFrame {
  values: { target: string };
  currentRow: DetailRow;
  targetRow: DetailRow;
  detail(label: MessageDescriptor, value: string): DetailRow;
}

const KEEP_CHANGES = () => formatMessage({ id: 'checkoutRecovery.keepChanges', defaultMessage: 'Keep my changes' });
const WHAT_OSTREL_WILL_DO = () => formatMessage({ id: 'checkoutRecovery.info.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' });

/** A second checkout's failure: already shown ones pass on, others get the checkout recovery. */
function passOn(input: CheckoutOverwriteInput, error: unknown): HandledError {
  if (isActionHandled(error)) return error as HandledError;
  return input.report({ action: 'checkout', error, target: input.target });
}

async function checkoutAgain(input: CheckoutOverwriteInput): Promise<void> {
  try {
    await input.operations.checkout(input.target, input.options);
  } catch (error) {
    throw passOn(input, error);
  }
}

/** Stashes the local changes, then checks out again. */
export function stashAndCheckoutAction(input: CheckoutOverwriteInput, { values, currentRow, targetRow, detail }: OverwriteFrame): RecoveryAction {
  return {
    id: 'stash-and-checkout',
    label: formatMessage({ id: 'checkoutRecovery.stash.label', defaultMessage: 'Stash changes and continue' }),
    tone: 'primary',
    confirm: {
      title: formatMessage({ id: 'checkoutRecovery.stash.title', defaultMessage: 'Stash local changes and continue checkout' }),
      description: formatMessage({
        id: 'checkoutRecovery.stash.description',
        defaultMessage: 'Create a safety stash with the current tracked and untracked work, then retry the checkout on a clean tree.',
      }),
      confirmLabel: formatMessage({ id: 'checkoutRecovery.stash.confirm', defaultMessage: 'Stash and checkout' }),
      cancelLabel: KEEP_CHANGES(),
      riskLevel: 'medium',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRow,
        targetRow,
        detail(
          { id: 'checkoutRecovery.detail.stashScope', defaultMessage: 'Stash scope' },
          formatMessage({ id: 'checkoutRecovery.detail.trackedUntracked', defaultMessage: 'Tracked and untracked changes' }),
        ),
      ],
      infoBoxes: [
        {
          title: WHAT_OSTREL_WILL_DO(),
          tone: 'info',
          items: [
            formatMessage({ id: 'checkoutRecovery.stash.item.create', defaultMessage: 'Create a named stash with the current tracked and untracked changes.' }),
            formatMessage(
              { id: 'checkoutRecovery.stash.item.retry', defaultMessage: 'Retry the checkout to {target} immediately after the stash succeeds.' },
              values,
            ),
            formatMessage({
              id: 'checkoutRecovery.stash.item.leaveAvailable',
              defaultMessage: 'Leave the stash available so you can inspect, branch from it, apply it or drop it later.',
            }),
          ],
        },
        autoStashPolicyBox(true, true),
      ],
      note: formatMessage({
        id: 'checkoutRecovery.stash.note',
        defaultMessage: 'This is the safest recovery path when you may need the local work later. Ostrel will not auto-apply the stash on the new ref.',
      }),
      loadingMessage: formatMessage({
        id: 'checkoutRecovery.stash.loadingMessage',
        defaultMessage: 'Ostrel is creating a safety stash and retrying the checkout on a clean worktree.',
      }),
      loadingLabel: formatMessage({ id: 'checkoutRecovery.stash.loadingLabel', defaultMessage: 'Stashing...' }),
    },
    run: () =>
      stashThen(
        () => input.createStash(input.repoId, safetyStashName('checkout', input.target), true),
        async () => {
          await checkoutAgain(input);
          input.notify(
            formatMessage(
              {
                id: 'checkoutRecovery.stash.successToast',
                defaultMessage: 'Stashed local changes and checked out {target}. Review the new stash if you need that work back.',
              },
              values,
            ),
          );
        },
      ),
  };
}

/** Discards the local changes, then checks out again; the status is read again either way. */
export function discardAndCheckoutAction(input: CheckoutOverwriteInput, { values, currentRow, targetRow, detail }: OverwriteFrame): RecoveryAction {
  return {
    id: 'discard-and-checkout',
    label: formatMessage({ id: 'checkoutRecovery.discard.label', defaultMessage: 'Discard and checkout anyway' }),
    tone: 'danger',
    confirm: {
      title: formatMessage({ id: 'checkoutRecovery.discard.title', defaultMessage: 'Discard local changes and continue checkout' }),
      description: formatMessage({
        id: 'checkoutRecovery.discard.description',
        defaultMessage:
          'Restore tracked files to HEAD, remove untracked files from disk, then retry the checkout. This loses local work that is not committed or stashed.',
      }),
      confirmLabel: formatMessage({ id: 'checkoutRecovery.discard.confirm', defaultMessage: 'Discard and checkout' }),
      cancelLabel: KEEP_CHANGES(),
      riskLevel: 'high',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRow,
        targetRow,
        detail(
          { id: 'checkoutRecovery.detail.willDiscard', defaultMessage: 'Will discard' },
          formatMessage({ id: 'checkoutRecovery.detail.discardScope', defaultMessage: 'Tracked modifications, staged changes, and untracked files' }),
        ),
      ],
      infoBoxes: [
        {
          title: WHAT_OSTREL_WILL_DO(),
          tone: 'danger',
          items: [
            formatMessage({
              id: 'checkoutRecovery.discard.item.restore',
              defaultMessage: 'Restore tracked files in both index and worktree back to the current HEAD.',
            }),
            formatMessage({ id: 'checkoutRecovery.discard.item.remove', defaultMessage: 'Remove untracked files that are part of the current local changes.' }),
            formatMessage({ id: 'checkoutRecovery.discard.item.retry', defaultMessage: 'Retry the checkout to {target} immediately after cleanup.' }, values),
          ],
        },
        {
          title: formatMessage({ id: 'checkoutRecovery.info.saferAlternative', defaultMessage: 'Safer alternative' }),
          tone: 'info',
          items: [
            formatMessage({ id: 'checkoutRecovery.safer.item.stash', defaultMessage: 'Use stash if you may need this work later.' }),
            formatMessage({
              id: 'checkoutRecovery.safer.item.commit',
              defaultMessage: 'Commit the current changes before switching if they are ready to keep.',
            }),
          ],
        },
      ],
      note: formatMessage({
        id: 'checkoutRecovery.discard.note',
        defaultMessage: 'Use this only when you are sure the local modifications can be lost. Ostrel will not keep a backup from this flow.',
      }),
      loadingMessage: formatMessage({
        id: 'checkoutRecovery.discard.loadingMessage',
        defaultMessage: 'Ostrel is discarding tracked and untracked local changes and retrying the checkout.',
      }),
      loadingLabel: formatMessage({ id: 'checkoutRecovery.discard.loadingLabel', defaultMessage: 'Discarding...' }),
    },
    run: () =>
      discardThen(
        () => input.operations.discardAllLocalChanges(input.repoId),
        (error) =>
          input.openFailure({
            action: 'discard',
            error,
            currentRef: input.head,
            targetRef: input.target,
            targetSummary: formatMessage({ id: 'checkoutRecovery.discard.targetSummary', defaultMessage: 'Discard local changes for checkout' }),
          }),
        async () => {
          await checkoutAgain(input);
          input.notify(
            formatMessage({ id: 'checkoutRecovery.discard.successToast', defaultMessage: 'Discarded local changes and checked out {target}.' }, values),
          );
        },
      ),
  };
}
