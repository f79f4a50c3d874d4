// Shows the open recovery specification: what happened, how risky it is, and the next steps as
// buttons. An action with a confirmation asks first in an action dialog above this one.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { ActionDialog } from '../dialogs/ActionDialog';
import { ModalShell } from '../dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT, DetailRows, InfoBoxes, Note, RiskLevelRow } from '../dialogs/DialogSections';
import { openConflictWorkspace } from './conflictWorkspace';
import { isActionHandled } from './handled';
import { useRecoveryDialog } from './recoveryStore';
import type { RecoveryAction, RecoverySpec } from './types';

const RECOVERY_WATCHDOG_MS = 5000;

/** The active repository, for the conflict workspace opened when the dialog is dismissed. */
export type ActiveRepositoryReader = () => string | null | undefined;

function sameLabel(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

function visibleActions(spec: RecoverySpec): RecoveryAction[] {
  const actions = spec.actions ?? [];
  if (spec.scenario !== 'conflict') return actions;
  return actions.filter((action) => !sameLabel(action.label, spec.dismissLabel));
}

function buttonClass(tone: RecoveryAction['tone']): string {
  if (tone === 'danger') return BUTTON_DANGER;
  if (tone === 'secondary') return BUTTON_OUTLINE_ACCENT;
  return BUTTON_ACCENT;
}

export function RecoveryDialog({ activeRepository = () => undefined }: { activeRepository?: ActiveRepositoryReader }) {
  const intl = useIntl();
  const { isOpen, spec, close } = useRecoveryDialog();
  const [confirming, setConfirming] = useState<RecoveryAction | undefined>(undefined);
  const [running, setRunning] = useState<string | undefined>(undefined);

  useEffect(() => {
    if (!isOpen) {
      setConfirming(undefined);
      setRunning(undefined);
    }
  }, [isOpen, spec]);

  if (!spec) return null;

  const closeAll = () => {
    setConfirming(undefined);
    setRunning(undefined);
    close();
  };

  const dismiss = () => {
    if (spec.scenario === 'conflict') openConflictWorkspace({ repoId: activeRepository(), viewMode: 'dashboard' });
    closeAll();
  };

  const run = async (action: RecoveryAction) => {
    setRunning(action.id);
    try {
      await action.run();
      setRunning(undefined);
      if (action.closeRecoveryOnSuccess !== false) closeAll();
    } catch (error) {
      setRunning(undefined);
      if (!isActionHandled(error)) throw error;
    }
  };

  const busy = running !== undefined || confirming !== undefined;
  const footer = (
    <>
      {visibleActions(spec).map((action) => (
        <button
          key={action.id}
          type="button"
          disabled={busy}
          className={buttonClass(action.tone)}
          onClick={() => {
            if (action.confirm) setConfirming(action);
            else void run(action);
          }}
        >
          {running === action.id ? intl.formatMessage({ id: 'repoActionRecovery.running', defaultMessage: 'Running...' }) : action.label}
        </button>
      ))}
      <button type="button" className={BUTTON_NEUTRAL} onClick={dismiss}>
        {spec.dismissLabel}
      </button>
    </>
  );

  const confirm = confirming?.confirm;
  return (
    <>
      <ModalShell
        isOpen={isOpen}
        onClose={dismiss}
        title={spec.title}
        description={spec.description}
        badge={intl.formatMessage({ id: 'repoActionRecovery.badge.contextualRecovery', defaultMessage: 'Contextual recovery' })}
        size="xl"
        panelClassName="max-w-[42rem]"
        footer={footer}
      >
        <div className="flex flex-col gap-3">
          <RiskLevelRow caption={intl.formatMessage({ id: 'repoActionRecovery.riskLevel', defaultMessage: 'Risk level' })} level={spec.riskLevel} />
          <DetailRows details={spec.details} />
          <InfoBoxes boxes={spec.infoBoxes} />
          {spec.note ? <Note>{spec.note}</Note> : null}
        </div>
      </ModalShell>
      {confirming && confirm ? (
        <ActionDialog
          isOpen
          title={confirm.title}
          description={confirm.description}
          details={confirm.details}
          infoBoxes={confirm.infoBoxes}
          note={confirm.note}
          riskLevel={confirm.riskLevel}
          loadingMessage={confirm.loadingMessage}
          loadingLabel={confirm.loadingLabel}
          confirmLabel={confirm.confirmLabel ?? confirming.label ?? intl.formatMessage({ id: 'repoActionRecovery.continue', defaultMessage: 'Continue' })}
          cancelLabel={confirm.cancelLabel ?? intl.formatMessage({ id: 'repoActionRecovery.cancel', defaultMessage: 'Cancel' })}
          danger={confirming.tone === 'danger'}
          badge={intl.formatMessage({ id: 'repoActionRecovery.badge.explicitDecision', defaultMessage: 'Explicit decision' })}
          maxWidthClass={confirm.maxWidthClass ?? 'max-w-xl'}
          loadingWatchdogMs={RECOVERY_WATCHDOG_MS}
          loadingWatchdogMessage={intl.formatMessage({
            id: 'repoActionRecovery.watchdog',
            defaultMessage:
              'Git is taking longer than expected to finish this recovery step. Ostrel is still waiting on the backend. You can close the recovery dialogs and inspect the repository state while the command completes.',
          })}
          onClose={() => setConfirming(undefined)}
          onCloseWhilePending={closeAll}
          onConfirm={async () => {
            const action = confirming;
            setRunning(action.id);
            try {
              await action.run();
              if (action.closeRecoveryOnSuccess !== false) closeAll();
            } finally {
              setRunning(undefined);
            }
          }}
        />
      ) : null}
    </>
  );
}
