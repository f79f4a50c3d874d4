// The options of one push or publish: remote, refspec, upstream, tags and force with lease, with
// the risk, what will happen, the saved account for the remote and a real transport test. The push
// itself is the caller's.
import { useIntl } from 'react-intl';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { RISK_CLASS, type PushRequest } from './pushModel';
import { usePushDialog, type PushDialogState } from './usePushDialog';
import { PushReadiness } from './PushReadiness';
import { PushEffects, PushFlagsAndOutcome, PushTargetFields } from './PushChoices';

export interface PushDialogProps {
  isOpen: boolean;
  branchName?: string | null;
  upstreamRef?: string | null;
  remotes: string[];
  initialRemote?: string | null;
  initialBranch?: string | null;
  initialSetUpstream?: boolean;
  onClose(): void;
  onConfirm(request: PushRequest): Promise<unknown>;
  onOpenRemoteManager?: () => void;
}

const stripRemotes = (ref: string) => ref.replace(/^refs\/remotes\//, '');

export function PushDialog({ isOpen, ...props }: PushDialogProps) {
  if (!isOpen) return null;
  return <OpenPushDialog {...props} />;
}

function PushProgress({ state }: { state: PushDialogState }) {
  const intl = useIntl();
  const { pending, watchdog } = state;
  return (
    <>
      {pending && !watchdog ? (
        <div className="rounded-lg border border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] p-3 text-[var(--color-info-box)]">
          <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.loading.title', defaultMessage: 'In progress' })}</p>
          <p>
            {intl.formatMessage(
              { id: 'pushDialog.loading.message', defaultMessage: 'Ostrel is pushing to {remote} and waiting for Git to finish the remote update.' },
              { remote: state.choice.remote.trim() || 'the selected remote' },
            )}
          </p>
        </div>
      ) : null}
      {watchdog ? (
        <div className="rounded-lg border border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] p-3 text-[var(--color-risk-medium)]">
          <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.watchdog.title', defaultMessage: 'Still working' })}</p>
          <p>
            {intl.formatMessage({
              id: 'pushDialog.watchdog.message',
              defaultMessage:
                'Git push is taking longer than expected. You can close this dialog and inspect sync state while the command continues in the background.',
            })}
          </p>
        </div>
      ) : null}
    </>
  );
}

function PushRiskRow({ state }: { state: PushDialogState }) {
  const intl = useIntl();
  const { risk } = state;
  return (
    <div className="flex items-center gap-2">
      <span className="text-xs font-semibold text-text-muted">{intl.formatMessage({ id: 'pushDialog.risk.label', defaultMessage: 'Risk level' })}</span>
      <span data-testid="push-risk" className={`rounded-full px-2 py-0.5 text-xs font-semibold ${RISK_CLASS[risk]}`}>
        {risk === 'high'
          ? intl.formatMessage({ id: 'pushDialog.risk.high', defaultMessage: 'high' })
          : risk === 'medium'
            ? intl.formatMessage({ id: 'pushDialog.risk.medium', defaultMessage: 'medium' })
            : intl.formatMessage({ id: 'pushDialog.risk.low', defaultMessage: 'low' })}
      </span>
    </div>
  );
}

function OpenPushDialog({ branchName, upstreamRef, remotes, onOpenRemoteManager, ...setup }: Omit<PushDialogProps, 'isOpen'>) {
  const intl = useIntl();
  const { onClose } = setup;
  const state = usePushDialog({ remotes, branchName, ...setup });
  const { canClose, pending, watchdog } = state;
  const t = (descriptor: { id: string; defaultMessage: string }, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const mode = state.choice.setUpstream
    ? intl.formatMessage({ id: 'pushDialog.mode.publish', defaultMessage: 'Publish branch' })
    : intl.formatMessage({ id: 'pushDialog.mode.push', defaultMessage: 'Push changes' });
  const shown = { state, remotes, branchName, onOpenRemoteManager };

  return (
    <ModalShell
      isOpen
      size="2xl"
      onClose={() => canClose && onClose()}
      closeDisabled={!canClose}
      title={t({ id: 'pushDialog.title', defaultMessage: 'Push options' })}
      description={
        branchName
          ? t(
              {
                id: 'pushDialog.description.namedBranch',
                defaultMessage: 'Push branch "{branch}" to a remote. Enable upstream to publish or repoint tracking explicitly.',
              },
              { branch: branchName },
            )
          : t({ id: 'pushDialog.description.currentBranch', defaultMessage: 'Push the current branch to a remote and optionally update upstream tracking.' })
      }
      badge={mode}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className={BUTTON_NEUTRAL} disabled={!canClose} onClick={onClose}>
            {watchdog
              ? t({ id: 'pushDialog.action.closeDialog', defaultMessage: 'Close dialog' })
              : t({ id: 'pushDialog.action.cancel', defaultMessage: 'Cancel' })}
          </button>
          <button
            type="submit"
            form="push-dialog-form"
            data-testid="push-confirm"
            className={state.choice.force ? BUTTON_DANGER : BUTTON_ACCENT}
            disabled={pending || remotes.length === 0}
          >
            {pending ? t({ id: 'pushDialog.action.pushingChanges', defaultMessage: 'Pushing changes...' }) : mode}
          </button>
        </div>
      }
    >
      <form id="push-dialog-form" onSubmit={(event) => void state.submit(event)} className="space-y-4 text-sm text-text">
        {upstreamRef ? (
          <p className="text-xs text-text-muted">
            {t({ id: 'pushDialog.upstream.current', defaultMessage: 'Current upstream: {upstream}' }, { upstream: stripRemotes(upstreamRef) })}
          </p>
        ) : null}
        <PushProgress state={state} />
        <PushRiskRow state={state} />
        <PushReadiness state={state} onOpenRemoteManager={onOpenRemoteManager} />
        <PushTargetFields {...shown} />
        <PushFlagsAndOutcome {...shown} />
        <PushEffects state={state} />
        {state.error ? <ErrorBox>{state.error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}

export default PushDialog;
