// Checking out a reference by its full name: tags directly (detached HEAD), branches through the
// checkout flow, which decides about local changes. The flow registers itself when it exists.
import { cleanErrorMessage, isActionHandled } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { isBranchRef, isTagRef, shortRefName } from './refNames';

export type RefCheckoutRequest = (ref: string) => Promise<boolean>;

export function createCheckoutFlowRegistry() {
  let registered: RefCheckoutRequest | undefined;
  return {
    register(request: RefCheckoutRequest) {
      registered = request;
      return () => {
        if (registered === request) registered = undefined;
      };
    },
    current: () => registered,
  };
}

/** The page's registration point for the checkout flow. */
export const checkoutFlowRegistry = createCheckoutFlowRegistry();

export const MISSING_REF_MESSAGE = 'Cannot check out this ref because Ostrel did not receive its full Git name. Refresh repository refs and try again.';
export const unsupportedRefMessage = (ref: string) => `Cannot check out unsupported Git ref ${ref}.`;

export interface CheckoutRefInput {
  refName: string | null | undefined;
  headRef?: string | null;
  checkout?: (ref: string) => Promise<unknown>;
  requestRefCheckout?: RefCheckoutRequest;
  onSuccess?: (message: string) => void;
  onError?: (message: string) => void;
  onInfo?: (message: string) => void;
}

/** A tag checkout through the page's session store (detached HEAD; its failures open their recovery). */
async function sessionCheckout(ref: string): Promise<void> {
  const { useRepo } = await import('../pageSession');
  await useRepo.getState().checkout(ref);
}

export async function checkoutRefByName(input: CheckoutRefInput): Promise<boolean> {
  const { refName, headRef, onSuccess, onError, onInfo } = input;
  if (!refName) {
    onError?.(MISSING_REF_MESSAGE);
    return false;
  }
  if (!isBranchRef(refName) && !isTagRef(refName)) {
    onError?.(unsupportedRefMessage(refName));
    return false;
  }
  const short = shortRefName(refName);
  if (refName === headRef) {
    (onInfo ?? onSuccess)?.(`Already on ${short}.`);
    return true;
  }
  try {
    if (isTagRef(refName)) {
      const checkout = input.checkout ?? sessionCheckout;
      await checkout(refName);
      onSuccess?.(`Checked out tag ${short} in detached HEAD.`);
      return true;
    }
    const request = input.requestRefCheckout ?? checkoutFlowRegistry.current();
    if (!request) throw new Error('The checkout flow is not available.');
    return await request(refName);
  } catch (error) {
    if (!isActionHandled(error)) {
      useRecoveryDialog.getState().openFromFailure({ action: 'checkout', error, currentRef: headRef, targetRef: refName });
      onError?.(cleanErrorMessage(error));
    }
    return true;
  }
}
