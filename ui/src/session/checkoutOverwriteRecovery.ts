// A checkout refused because it would overwrite local changes: offer to stash them and retry, or to
// discard them and retry. Nothing runs until the user confirms one of the two.
import { buildActionRecovery } from '../shared/recovery/buildRecovery';
import { shortRef } from '../shared/recovery/classify';
import { markActionHandled, type HandledError } from '../shared/recovery/handled';
import type { RecoverySpec } from '../shared/recovery/types';
import { shortRefName } from './refs/refNames';
import { formatMessage, type MessageDescriptor } from '../shared/messages';
import { autoStashDetail, autoStashPolicyBox } from './autoStashTexts';
import { discardAndCheckoutAction, stashAndCheckoutAction, type CheckoutOverwriteInput } from './checkoutOverwriteActions';

export function buildCheckoutOverwriteRecovery(input: CheckoutOverwriteInput): RecoverySpec {
  const target = shortRefName(input.target);
  const values = { target };
  const base = buildActionRecovery({ action: 'checkout', error: input.error, currentRef: input.head, targetRef: input.target });
  const detail = (label: MessageDescriptor, value: string) => ({ label: formatMessage(label), value });
  const currentRow = detail({ id: 'checkoutRecovery.detail.currentRef', defaultMessage: 'Current ref' }, shortRef(input.head) ?? 'HEAD');
  const targetRow = detail({ id: 'checkoutRecovery.detail.checkoutTarget', defaultMessage: 'Checkout target' }, target);
  const frame = { values, currentRow, targetRow, detail };

  return {
    ...base,
    details: [...base.details, autoStashDetail(input.autoStashEnabled)],
    infoBoxes: [...base.infoBoxes, autoStashPolicyBox(input.autoStashEnabled, true)],
    actions: [stashAndCheckoutAction(input, frame), discardAndCheckoutAction(input, frame)],
  };
}

/** Opens the recovery; the returned error (marked handled) is what the failed checkout throws. */
export function openCheckoutOverwriteRecovery(input: CheckoutOverwriteInput): HandledError {
  input.openRecovery(buildCheckoutOverwriteRecovery(input));
  return markActionHandled(input.error);
}
