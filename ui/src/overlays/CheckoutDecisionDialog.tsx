// Always mounted; shows itself from the checkout flow store, which arrives with the checkout flow.
export default function CheckoutDecisionDialog() {
  return null;
}
