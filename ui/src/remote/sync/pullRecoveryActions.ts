// The two ways out of a pull blocked by local changes, each behind its own confirmation.
import { shortRef } from '../../shared/recovery/classify';
import { isActionHandled, markActionHandled } from '../../shared/recovery/handled';
import { discardThen, stashThen } from '../../shared/recovery/localChanges';
import type { DetailRow, FailureInput, RecoveryAction, RecoverySpec } from '../../shared/recovery/types';
import { safetyStashName } from '../../session/historyOperations';
import { autoStashPolicyBox } from '../../session/autoStashTexts';
import { formatMessage } from '../../shared/messages';

/** A pull blocked by local changes, with what its recovery reaches of the page. */
export interface PullRecoveryInput {
  repoId: string;
  error: unknown;
  head: string | null;
  target: string | null | undefined;
  rebase: boolean;
  autoStashEnabled: boolean;
  /** Pulls again with the same options. */
  retry(): Promise<unknown>;
  /** What a second failure not yet shown opens. */
  onRetryFailure(error: unknown): void;
  createStash(repoId: string, message: string, includeUntracked: boolean): Promise<unknown>;
  discardAllLocalChanges(repoId: string): Promise<{ refreshActiveStatus(): Promise<void> }>;
  openRecovery(spec: RecoverySpec): void;
  openFailure(input: FailureInput): void;
  notify(message: string): void;
}

/** What both actions show: the pull target's name, the operation's word and their rows. */
export interface PullFrame {
  t: string;
  word: string;
  strategy: DetailRow;
  targetRow: DetailRow;
}

const currentRow = (head: string | null) => ({
  label: formatMessage({ id: 'checkoutRecovery.detail.currentRef', defaultMessage: 'Current ref' }),
  value: shortRef(head) ?? 'HEAD',
});

async function pullAgain(input: PullRecoveryInput): Promise<void> {
  try {
    await input.retry();
  } catch (error) {
    if (isActionHandled(error)) throw error;
    input.onRetryFailure(error);
    throw markActionHandled(error);
  }
}

/** Stashes the local changes, then pulls again. */
export function stashAndPullAction(input: PullRecoveryInput, { t, word, strategy, targetRow }: PullFrame): RecoveryAction {
  return {
    id: 'stash-and-pull',
    label: input.rebase
      ? formatMessage({ id: 'pullRecovery.stashChangesPullRebase', defaultMessage: 'Stash changes and pull with rebase' })
      : formatMessage({ id: 'pullRecovery.stashChangesPull', defaultMessage: 'Stash changes and pull' }),
    tone: 'primary',
    confirm: {
      title: formatMessage(
        { id: 'pullRecovery.stashLocalChangesContinue', defaultMessage: 'Stash local changes and continue {operation}' },
        { operation: word },
      ),
      description: formatMessage({
        id: 'pullRecovery.createSafetyStashCurrent',
        defaultMessage: 'Create a safety stash with the current tracked and untracked work, then retry the pull on a clean tree.',
      }),
      confirmLabel: input.rebase
        ? formatMessage({ id: 'pullRecovery.stashPullRebase', defaultMessage: 'Stash and pull with rebase' })
        : formatMessage({ id: 'pullRecovery.stashPull', defaultMessage: 'Stash and pull' }),
      cancelLabel: formatMessage({ id: 'pullRecovery.keepMyChanges', defaultMessage: 'Keep my changes' }),
      riskLevel: 'medium',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRow(input.head),
        targetRow,
        strategy,
        {
          label: formatMessage({ id: 'pullRecovery.stashScope', defaultMessage: 'Stash scope' }),
          value: formatMessage({ id: 'pullRecovery.trackedUntrackedChanges', defaultMessage: 'Tracked and untracked changes' }),
        },
      ],
      infoBoxes: [
        {
          title: formatMessage({ id: 'repoActionRecovery.box.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' }),
          tone: 'info',
          items: [
            formatMessage({
              id: 'pullRecovery.createNamedStashCurrent',
              defaultMessage: 'Create a named stash with the current tracked and untracked changes.',
            }),
            formatMessage(
              { id: 'pullRecovery.retryImmediatelyAfterStash', defaultMessage: 'Retry the {operation} immediately after the stash succeeds.' },
              { operation: word },
            ),
            formatMessage({
              id: 'pullRecovery.leaveStashAvailableSo',
              defaultMessage: 'Leave the stash available so you can inspect, apply, branch from it or drop it later.',
            }),
          ],
        },
        autoStashPolicyBox(true, true),
      ],
      note: formatMessage({
        id: 'pullRecovery.safestRecoveryPathWhen',
        defaultMessage: 'This is the safest recovery path when you may need the local work later. Ostrel will not auto-apply the stash after the pull.',
      }),
      loadingMessage: formatMessage(
        { id: 'pullRecovery.ostrelCreatingSafetyStash', defaultMessage: 'Ostrel is creating a safety stash and retrying the {operation} on a clean worktree.' },
        { operation: word },
      ),
      loadingLabel: formatMessage({ id: 'checkoutRecovery.stash.loadingLabel', defaultMessage: 'Stashing...' }),
    },
    run: () =>
      stashThen(
        () => input.createStash(input.repoId, safetyStashName('pull', t), true),
        async () => {
          await pullAgain(input);
          input.notify(
            formatMessage(
              { id: 'pullRecovery.stashedLocalChangesCompleted', defaultMessage: 'Stashed local changes and completed {operation} from {target}.' },
              { operation: word, target: t },
            ),
          );
        },
      ),
  };
}

/** Discards the local changes, then pulls again; the status is read again either way. */
export function discardAndPullAction(input: PullRecoveryInput, { t, word, strategy, targetRow }: PullFrame): RecoveryAction {
  return {
    id: 'discard-and-pull',
    label: input.rebase
      ? formatMessage({ id: 'pullRecovery.discardPullRebase', defaultMessage: 'Discard and pull with rebase' })
      : formatMessage({ id: 'pullRecovery.discardPullAnyway', defaultMessage: 'Discard and pull anyway' }),
    tone: 'danger',
    confirm: {
      title: formatMessage(
        { id: 'pullRecovery.discardLocalChangesContinue', defaultMessage: 'Discard local changes and continue {operation}' },
        { operation: word },
      ),
      description: formatMessage({
        id: 'pullRecovery.restoreTrackedFilesHead',
        defaultMessage:
          'Restore tracked files to HEAD, remove untracked files from disk, then retry the pull. This loses local work that is not committed or stashed.',
      }),
      confirmLabel: input.rebase
        ? formatMessage({ id: 'pullRecovery.discardPullRebase', defaultMessage: 'Discard and pull with rebase' })
        : formatMessage({ id: 'pullRecovery.discardPull', defaultMessage: 'Discard and pull' }),
      cancelLabel: formatMessage({ id: 'pullRecovery.keepMyChanges', defaultMessage: 'Keep my changes' }),
      riskLevel: 'high',
      maxWidthClass: 'max-w-2xl',
      details: [
        currentRow(input.head),
        targetRow,
        strategy,
        {
          label: formatMessage({ id: 'pullRecovery.willDiscard', defaultMessage: 'Will discard' }),
          value: formatMessage({
            id: 'pullRecovery.trackedModificationsStagedChanges',
            defaultMessage: 'Tracked modifications, staged changes, and untracked files',
          }),
        },
      ],
      infoBoxes: [
        {
          title: formatMessage({ id: 'repoActionRecovery.box.whatOstrelWillDo', defaultMessage: 'What Ostrel will do' }),
          tone: 'danger',
          items: [
            formatMessage({
              id: 'pullRecovery.restoreTrackedFilesBoth',
              defaultMessage: 'Restore tracked files in both index and worktree back to the current HEAD.',
            }),
            formatMessage({ id: 'pullRecovery.removeUntrackedFilesAre', defaultMessage: 'Remove untracked files that are part of the current local changes.' }),
            formatMessage(
              { id: 'pullRecovery.retryImmediatelyAfterCleanup', defaultMessage: 'Retry the {operation} immediately after cleanup.' },
              { operation: word },
            ),
          ],
        },
        {
          title: formatMessage({ id: 'pullRecovery.saferAlternative', defaultMessage: 'Safer alternative' }),
          tone: 'info',
          items: [
            formatMessage({ id: 'pullRecovery.useStashIfYou', defaultMessage: 'Use stash if you may need this work later.' }),
            formatMessage({
              id: 'pullRecovery.commitCurrentChangesBefore',
              defaultMessage: 'Commit the current changes before pulling if they are ready to keep.',
            }),
          ],
        },
      ],
      note: formatMessage({
        id: 'pullRecovery.useOnlyWhenYou',
        defaultMessage: 'Use this only when you are sure the local modifications can be lost. Ostrel will not keep a backup from this flow.',
      }),
      loadingMessage: formatMessage(
        {
          id: 'pullRecovery.ostrelDiscardingTrackedUntracked',
          defaultMessage: 'Ostrel is discarding tracked and untracked local changes and retrying the {operation}.',
        },
        { operation: word },
      ),
      loadingLabel: formatMessage({ id: 'checkoutRecovery.discard.loadingLabel', defaultMessage: 'Discarding...' }),
    },
    run: () =>
      discardThen(
        () => input.discardAllLocalChanges(input.repoId),
        (error) =>
          input.openFailure({
            action: 'discard',
            error,
            currentRef: input.head,
            targetRef: input.target,
            targetSummary: formatMessage(
              { id: 'pullRecovery.discardLocalChanges', defaultMessage: 'Discard local changes for {operation}' },
              { operation: word },
            ),
          }),
        async () => {
          await pullAgain(input);
          input.notify(
            formatMessage(
              { id: 'pullRecovery.discardedLocalChangesCompleted', defaultMessage: 'Discarded local changes and completed {operation} from {target}.' },
              { operation: word, target: t },
            ),
          );
        },
      ),
  };
}
