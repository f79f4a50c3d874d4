// The one confirmation of a repository action: shows what will happen and how risky it is,
// optionally asks for one value, runs the action while staying open, reports a failure inside,
// and after a watchdog lets the user walk away from an action that hangs.
import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { isActionHandled } from '../recovery/handled';
import type { DetailRow, InfoBox, RiskLevel } from '../recovery/types';
import { ModalShell, type ModalSize } from './ModalShell';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, DetailRows, ErrorBox, InfoBoxes, Note, RiskLevelRow, StatusBox } from './DialogSections';

export const DEFAULT_WATCHDOG_MS = 8000;

export interface ActionDialogInput {
  initialValue?: string;
  label?: string;
  placeholder?: string;
  required?: boolean;
  emptyMessage?: string;
}

export interface ActionDialogProps {
  isOpen: boolean;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel: ReactNode;
  cancelLabel?: ReactNode;
  danger?: boolean;
  badge?: ReactNode;
  input?: ActionDialogInput;
  riskLevel?: RiskLevel;
  details?: DetailRow[];
  infoBoxes?: InfoBox[];
  note?: ReactNode;
  extraContent?: ReactNode;
  maxWidthClass?: string;
  loadingMessage?: ReactNode;
  loadingLabel?: ReactNode;
  loadingWatchdogMs?: number;
  loadingWatchdogMessage?: ReactNode;
  onCloseWhilePending?: () => void;
  onClose: () => void;
  onConfirm: (value?: string) => Promise<unknown>;
}

function shellSize(maxWidthClass: string): ModalSize {
  if (maxWidthClass === 'max-w-2xl') return 'xl';
  if (maxWidthClass === 'max-w-xl') return 'lg';
  return 'md';
}

interface ActionRunOptions {
  isOpen: boolean;
  input?: ActionDialogInput;
  loadingWatchdogMs: number;
  onCloseWhilePending?: () => void;
  onClose: () => void;
  onConfirm: (value?: string) => Promise<unknown>;
}

/** The dialog's value and run: checked, run while the dialog stays open, its failure kept to show. */
function useActionRun({ isOpen, input, loadingWatchdogMs, onCloseWhilePending, onClose, onConfirm }: ActionRunOptions) {
  const intl = useIntl();
  const [value, setValue] = useState(input?.initialValue ?? '');
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const [watchdogFired, setWatchdogFired] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Reset while rendering, not in an effect: the dialog's first painted frame already holds its
  // initial value, so typing that starts at once is never merged with a value set a frame later.
  const initialValue = input?.initialValue;
  const [shownFor, setShownFor] = useState({ isOpen, initialValue });
  if (shownFor.isOpen !== isOpen || shownFor.initialValue !== initialValue) {
    setShownFor({ isOpen, initialValue });
    if (isOpen) {
      setValue(initialValue ?? '');
      setError(null);
      setPending(false);
      setWatchdogFired(false);
    }
  }

  useEffect(() => {
    if (!isOpen || !pending) {
      setWatchdogFired(false);
      return undefined;
    }
    const timer = setTimeout(() => setWatchdogFired(true), loadingWatchdogMs);
    return () => clearTimeout(timer);
  }, [isOpen, pending, loadingWatchdogMs]);

  const closable = !pending || watchdogFired;
  const requestClose = () => {
    if (!closable) return;
    if (watchdogFired && onCloseWhilePending) onCloseWhilePending();
    else onClose();
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (pending) return;
    const trimmed = value.trim();
    if (input && input.required !== false && trimmed === '') {
      setError(input.emptyMessage ?? intl.formatMessage({ id: 'actionDialog.error.valueRequired', defaultMessage: 'A value is required.' }));
      return;
    }
    setPending(true);
    setError(null);
    try {
      await (input ? onConfirm(trimmed) : onConfirm());
      if (mounted.current) setPending(false);
      onClose();
    } catch (failure) {
      if (mounted.current) setPending(false);
      if (isActionHandled(failure)) onClose();
      else if (mounted.current) setError(failure instanceof Error ? failure.message : String(failure));
    }
  };

  return { value, setValue, error, pending, watchdogFired, closable, requestClose, submit };
}

/** What the dialog says while the action runs, and once it runs longer than expected. */
function PendingNotices({
  pending,
  watchdogFired,
  loadingMessage,
  loadingWatchdogMessage,
}: {
  pending: boolean;
  watchdogFired: boolean;
  loadingMessage?: ReactNode;
  loadingWatchdogMessage?: ReactNode;
}) {
  const intl = useIntl();
  return (
    <>
      {pending && loadingMessage ? (
        <StatusBox tone="info" caption={intl.formatMessage({ id: 'actionDialog.inProgress', defaultMessage: 'In progress' })}>
          {loadingMessage}
        </StatusBox>
      ) : null}
      {pending && watchdogFired ? (
        <StatusBox tone="warning" caption={intl.formatMessage({ id: 'actionDialog.stillWorking', defaultMessage: 'Still working' })}>
          {loadingWatchdogMessage ??
            intl.formatMessage({
              id: 'actionDialog.loadingWatchdogMessage',
              defaultMessage:
                'This action is taking longer than expected. Ostrel is still waiting on the backend. You can close this dialog and verify the repository state while the command finishes.',
            })}
        </StatusBox>
      ) : null}
    </>
  );
}

export function ActionDialog({
  isOpen,
  title,
  description,
  confirmLabel,
  cancelLabel,
  danger = false,
  badge,
  input,
  riskLevel,
  details = [],
  infoBoxes = [],
  note,
  extraContent,
  maxWidthClass = 'max-w-xl',
  loadingMessage,
  loadingLabel,
  loadingWatchdogMs = DEFAULT_WATCHDOG_MS,
  loadingWatchdogMessage,
  onCloseWhilePending,
  onClose,
  onConfirm,
}: ActionDialogProps) {
  const intl = useIntl();
  const formId = useId();
  const { value, setValue, error, pending, watchdogFired, closable, requestClose, submit } = useActionRun({
    isOpen,
    input,
    loadingWatchdogMs,
    onCloseWhilePending,
    onClose,
    onConfirm,
  });

  const footer = (
    <>
      <button type="button" className={BUTTON_NEUTRAL} onClick={requestClose} disabled={!closable}>
        {watchdogFired
          ? intl.formatMessage({ id: 'actionDialog.closeDialog', defaultMessage: 'Close dialog' })
          : (cancelLabel ?? intl.formatMessage({ id: 'actionDialog.cancel', defaultMessage: 'Cancel' }))}
      </button>
      <button type="submit" form={formId} className={danger ? BUTTON_DANGER : BUTTON_ACCENT} disabled={pending}>
        {pending ? (loadingLabel ?? intl.formatMessage({ id: 'actionDialog.running', defaultMessage: 'Running...' })) : confirmLabel}
      </button>
    </>
  );

  return (
    <ModalShell
      isOpen={isOpen}
      onClose={requestClose}
      title={title}
      description={description}
      badge={badge ?? intl.formatMessage({ id: 'actionDialog.badge.action', defaultMessage: 'Action' })}
      size={shellSize(maxWidthClass)}
      panelClassName={maxWidthClass}
      closeDisabled={!closable}
      footer={footer}
    >
      <form id={formId} onSubmit={submit} noValidate className="flex flex-col gap-3">
        {input ? (
          <p className="text-sm text-text-muted">
            {intl.formatMessage({ id: 'actionDialog.reviewImpact', defaultMessage: 'Review the working tree impact before continuing.' })}
          </p>
        ) : null}
        <PendingNotices pending={pending} watchdogFired={watchdogFired} loadingMessage={loadingMessage} loadingWatchdogMessage={loadingWatchdogMessage} />
        {riskLevel ? <RiskLevelRow caption={intl.formatMessage({ id: 'actionDialog.riskLevel', defaultMessage: 'Risk level' })} level={riskLevel} /> : null}
        <DetailRows details={details} />
        {input ? (
          <label className="flex flex-col gap-1 text-sm">
            {input.label ? <span className="font-medium">{input.label}</span> : null}
            <input
              autoFocus
              type="text"
              value={value}
              placeholder={input.placeholder}
              onChange={(event) => setValue(event.target.value)}
              className="px-2.5 py-1.5"
            />
          </label>
        ) : null}
        <InfoBoxes boxes={infoBoxes} />
        {note ? <Note>{note}</Note> : null}
        {extraContent}
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}
