// A pull blocked by local changes: offer to stash them and pull again, or to discard them and pull
// again. Nothing runs until the user confirms one of the two.
import { buildActionRecovery } from '../../shared/recovery/buildRecovery';
import { shortRef } from '../../shared/recovery/classify';
import { markActionHandled, type HandledError } from '../../shared/recovery/handled';
import type { RecoverySpec } from '../../shared/recovery/types';
import { autoStashDetail, autoStashPolicyBox } from '../../session/autoStashTexts';
import { formatMessage } from '../../shared/messages';
import { discardAndPullAction, stashAndPullAction, type PullRecoveryInput } from './pullRecoveryActions';

export function buildPullRecovery(input: PullRecoveryInput): RecoverySpec {
  const t = shortRef(input.target) ?? formatMessage({ id: 'pullRecovery.upstreamFallback', defaultMessage: 'upstream' });
  const word = input.rebase
    ? formatMessage({ id: 'pullRecovery.pullRebase', defaultMessage: 'pull with rebase' })
    : formatMessage({ id: 'pullRecovery.pull', defaultMessage: 'pull' });
  const strategy = {
    label: formatMessage({ id: 'pullRecovery.pullStrategy', defaultMessage: 'Pull strategy' }),
    value: input.rebase
      ? formatMessage({ id: 'conflictAction.operation.rebase', defaultMessage: 'Rebase' })
      : formatMessage({ id: 'conflictAction.operation.merge', defaultMessage: 'Merge' }),
  };
  const targetRow = { label: formatMessage({ id: 'pullRecovery.pullTarget', defaultMessage: 'Pull target' }), value: t };
  const frame = { t, word, strategy, targetRow };
  const base = buildActionRecovery({ action: 'pull', error: input.error, currentRef: input.head, targetRef: input.target });

  return {
    ...base,
    details: [...base.details, autoStashDetail(input.autoStashEnabled)],
    infoBoxes: [...base.infoBoxes, autoStashPolicyBox(input.autoStashEnabled, true)],
    actions: [stashAndPullAction(input, frame), discardAndPullAction(input, frame)],
  };
}

/** Opens the pull recovery; the returned error (marked handled) is what the failed pull throws. */
export function openPullRecovery(input: PullRecoveryInput): HandledError {
  input.openRecovery(buildPullRecovery(input));
  return markActionHandled(input.error);
}
