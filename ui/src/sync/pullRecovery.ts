// A pull blocked by local changes: offer to stash them and pull again, or to discard them and pull
// again. Nothing runs until the user confirms one of the two.
import { buildActionRecovery } from '../recovery/buildRecovery';
import { shortRef } from '../recovery/classify';
import { isActionHandled, markActionHandled, type HandledError } from '../recovery/handled';
import type { FailureInput, RecoveryAction, RecoverySpec } from '../recovery/types';
import { safetyStashName } from '../session/historyOperations';
import { autoStashDetail, autoStashPolicyBox } from './autoStashTexts';
import { formatMessage } from '../shared/messages';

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

const currentRow = (head: string | null) => ({ label: formatMessage({ id: 'checkoutRecovery.detail.currentRef', defaultMessage: 'Current ref' }), value: shortRef(head) ?? 'HEAD' });

async function pullAgain(input: PullRecoveryInput): Promise<void> {
  try {
    await input.retry();
  } catch (error) {
    if (isActionHandled(error)) throw error;
    input.onRetryFailure(error);
    throw markActionHandled(error);
  }
}

export function buildPullRecovery(input: PullRecoveryInput): RecoverySpec {
  const t = shortRef(input.target) ?? 'upstream';
  const word = input.rebase ? 'pull with rebase' : 'pull';
  const strategy = { label: 'Pull strategy', value: input.rebase ? 'Rebase' : 'Merge' };
  const targetRow = { label: 'Pull target', value: t };
  const base = buildActionRecovery({ action: 'pull', error: input.error, currentRef: input.head, targetRef: input.target });

  const stash: RecoveryAction = {
    id: 'stash-and-pull',
    label: input.rebase ? 'Stash changes and pull with rebase' : 'Stash changes and pull',
    tone: 'primary',
    confirm: {
      title: `Stash local changes and continue ${word}`,
      description: 'Create a safety stash with the current tracked and untracked work, then retry the pull on a clean tree.',
      confirmLabel: input.rebase ? 'Stash and pull with rebase' : 'Stash and pull',
      cancelLabel: 'Keep my changes',
      riskLevel: 'medium',
      maxWidthClass: 'max-w-2xl',
      details: [currentRow(input.head), targetRow, strategy, { label: 'Stash scope', value: 'Tracked and untracked changes' }],
      infoBoxes: [
        {
          title: 'What Ostrel will do',
          tone: 'info',
          items: [
            'Create a named stash with the current tracked and untracked changes.',
            `Retry the ${word} immediately after the stash succeeds.`,
            'Leave the stash available so you can inspect, apply, branch from it or drop it later.',
          ],
        },
        autoStashPolicyBox(true, true),
      ],
      note: 'This is the safest recovery path when you may need the local work later. Ostrel will not auto-apply the stash after the pull.',
      loadingMessage: `Ostrel is creating a safety stash and retrying the ${word} on a clean worktree.`,
      loadingLabel: 'Stashing...',
    },
    async run() {
      try {
        await input.createStash(input.repoId, safetyStashName('pull', t), true);
      } catch (error) {
        throw markActionHandled(error);
      }
      await pullAgain(input);
      input.notify(`Stashed local changes and completed ${word} from ${t}.`);
    },
  };

  const discard: RecoveryAction = {
    id: 'discard-and-pull',
    label: input.rebase ? 'Discard and pull with rebase' : 'Discard and pull anyway',
    tone: 'danger',
    confirm: {
      title: `Discard local changes and continue ${word}`,
      description:
        'Restore tracked files to HEAD, remove untracked files from disk, then retry the pull. This loses local work that is not committed or stashed.',
      confirmLabel: input.rebase ? 'Discard and pull with rebase' : 'Discard and pull',
      cancelLabel: 'Keep my changes',
      riskLevel: 'high',
      maxWidthClass: 'max-w-2xl',
      details: [currentRow(input.head), targetRow, strategy, { label: 'Will discard', value: 'Tracked modifications, staged changes, and untracked files' }],
      infoBoxes: [
        {
          title: 'What Ostrel will do',
          tone: 'danger',
          items: [
            'Restore tracked files in both index and worktree back to the current HEAD.',
            'Remove untracked files that are part of the current local changes.',
            `Retry the ${word} immediately after cleanup.`,
          ],
        },
        {
          title: 'Safer alternative',
          tone: 'info',
          items: ['Use stash if you may need this work later.', 'Commit the current changes before pulling if they are ready to keep.'],
        },
      ],
      note: 'Use this only when you are sure the local modifications can be lost. Ostrel will not keep a backup from this flow.',
      loadingMessage: `Ostrel is discarding tracked and untracked local changes and retrying the ${word}.`,
      loadingLabel: 'Discarding...',
    },
    async run() {
      let refreshActiveStatus: (() => Promise<void>) | undefined;
      try {
        try {
          ({ refreshActiveStatus } = await input.discardAllLocalChanges(input.repoId));
        } catch (error) {
          input.openFailure({ action: 'discard', error, currentRef: input.head, targetRef: input.target, targetSummary: `Discard local changes for ${word}` });
          throw markActionHandled(error);
        }
        await pullAgain(input);
        input.notify(`Discarded local changes and completed ${word} from ${t}.`);
      } finally {
        await refreshActiveStatus?.();
      }
    },
  };

  return {
    ...base,
    details: [...base.details, autoStashDetail(input.autoStashEnabled)],
    infoBoxes: [...base.infoBoxes, autoStashPolicyBox(input.autoStashEnabled, true)],
    actions: [stash, discard],
  };
}

/** Opens the pull recovery; the returned error (marked handled) is what the failed pull throws. */
export function openPullRecovery(input: PullRecoveryInput): HandledError {
  input.openRecovery(buildPullRecovery(input));
  return markActionHandled(input.error);
}
