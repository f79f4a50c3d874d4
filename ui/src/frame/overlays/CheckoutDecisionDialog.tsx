// Always mounted; shows the checkout flow's plan and runs it on confirmation.
import { useCheckoutFlowStore } from '../../refs/checkout/pageCheckoutFlow';
import { CheckoutDecision } from '../../refs/checkout/CheckoutDecision';

export default function CheckoutDecisionDialog() {
  const isOpen = useCheckoutFlowStore((state) => state.isOpen);
  const plan = useCheckoutFlowStore((state) => state.plan);
  if (!isOpen || !plan) return null;
  return <CheckoutDecision plan={plan} store={useCheckoutFlowStore} />;
}
