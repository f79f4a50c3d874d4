// Always mounted; shows the checkout flow's plan and runs it on confirmation.
import { useCheckoutFlowStore } from '../../refs';
import { CheckoutDecision } from '../../refs';

export default function CheckoutDecisionDialog() {
  const isOpen = useCheckoutFlowStore((state) => state.isOpen);
  const plan = useCheckoutFlowStore((state) => state.plan);
  if (!isOpen || !plan) return null;
  return <CheckoutDecision plan={plan} store={useCheckoutFlowStore} />;
}
