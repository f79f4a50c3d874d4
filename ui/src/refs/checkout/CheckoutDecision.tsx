// The checkout decision: the plan's risk, details and insights, its safe alternatives for a
// diverged branch, and the confirmation that runs exactly this plan.
import type { StoreApi, UseBoundStore } from 'zustand';
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import type { CheckoutPlan } from './checkoutPlanTypes';
import type { CheckoutFlowState } from './checkoutFlowStore';

export const DECISION_WATCHDOG_MS = 5000;

export function CheckoutDecision({ plan, store }: { plan: CheckoutPlan; store: UseBoundStore<StoreApi<CheckoutFlowState>> }) {
  const intl = useIntl();
  const loading = store((state) => state.loading);
  const alternatives = plan.alternatives ?? [];
  return (
    <ActionDialog
      isOpen
      title={plan.title ?? ''}
      description={plan.description}
      confirmLabel={plan.confirmLabel ?? ''}
      badge={intl.formatMessage({ id: 'checkoutFlow.badge', defaultMessage: 'Checkout' })}
      riskLevel={plan.riskLevel}
      details={plan.details}
      infoBoxes={plan.insights}
      note={plan.note}
      loadingWatchdogMs={DECISION_WATCHDOG_MS}
      onCloseWhilePending={() => store.setState({ isOpen: false })}
      extraContent={
        alternatives.length > 0 ? (
          <div data-testid="checkout-alternatives" className="flex flex-col gap-2">
            {alternatives.map((alternative) => (
              <div key={alternative.id} className="flex items-center gap-3 rounded-lg border border-border p-2 text-sm">
                <p className="flex-1 text-text-muted">{alternative.description}</p>
                <button type="button" className={BUTTON_NEUTRAL} disabled={loading} onClick={() => void store.getState().executeAlternative(alternative.id)}>
                  {alternative.label}
                </button>
              </div>
            ))}
          </div>
        ) : undefined
      }
      onClose={() => store.getState().close()}
      onConfirm={() => store.getState().confirm()}
    />
  );
}
