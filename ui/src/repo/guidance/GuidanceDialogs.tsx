// The repository guidance dialog, which opens by itself when the backend proposes follow-ups for
// the open repository, and the output dialog of a follow-up that was run. Every field comes from
// repository rules, so all of it is shown as plain text, and a run sends the action back as shown.
import { useEffect, useState } from 'react';
import { Bell } from 'lucide-react';
import { useIntl } from 'react-intl';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { useRepoHygiene } from '../hygiene/hygieneStore';
import { useProposedActions, type ProposedAction } from '../../agents';

const CHIP = 'rounded-full border px-2 py-0.5 text-[10px] font-semibold';

export function severityClass(severity: string): string {
  if (severity === 'high') return 'border-danger/30 bg-danger/10 text-danger';
  if (severity === 'medium') return 'border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]';
  return 'border-[var(--color-upstream-border)] bg-[var(--color-upstream-bg)] text-upstream';
}

const REVIEWABLE = new Set(['repo-hygiene', 'git-lfs']);

// What the git service found a killed run of itself had left in the repository.
export function isRecoveryAction(action: ProposedAction): boolean {
  return action.category === 'recovery';
}

function ActionRow({ action, repoId }: { action: ProposedAction; repoId: string | null }) {
  const intl = useIntl();
  const severity = action.severity || 'info';
  const runnable = action.guideOnly !== true && !!action.run;
  return (
    <li className="rounded-xl border border-border p-3" data-testid="guidance-action">
      <div className="flex flex-wrap items-center gap-1.5">
        <span className="me-1 break-words text-sm font-semibold text-text">{action.name}</span>
        {action.category ? <span className={`${CHIP} border-border text-text-muted`}>{action.category}</span> : null}
        <span className={`${CHIP} ${severityClass(severity)}`}>{severity}</span>
        {action.guideOnly ? (
          <span className={`${CHIP} border-border text-text-muted`}>{intl.formatMessage({ id: 'proposedActions.guideChip', defaultMessage: 'Guide' })}</span>
        ) : null}
      </div>
      {action.description ? <p className="mt-1.5 whitespace-pre-wrap break-words text-sm text-text-muted">{action.description}</p> : null}
      {runnable ? (
        <pre
          title={action.run}
          className="mt-2 overflow-x-auto whitespace-pre rounded-lg border border-border bg-surface-muted px-2 py-1.5 font-mono text-xs text-text"
        >
          {action.run}
        </pre>
      ) : null}
      <div className="mt-2 flex justify-end gap-2">
        {action.category && REVIEWABLE.has(action.category) && repoId ? (
          <button type="button" className={BUTTON_NEUTRAL} onClick={() => void useRepoHygiene.getState().open(repoId)}>
            {intl.formatMessage({ id: 'proposedActions.review', defaultMessage: 'Review' })}
          </button>
        ) : null}
        {runnable ? (
          <button type="button" className={BUTTON_ACCENT} onClick={() => void useProposedActions.getState().runAction(action)}>
            {action.primaryLabel || intl.formatMessage({ id: 'proposedActions.run', defaultMessage: 'Run' })}
          </button>
        ) : null}
      </div>
    </li>
  );
}

export function GuidanceDialog() {
  const intl = useIntl();
  const actions = useProposedActions((state) => state.actions);
  const repoId = useProposedActions((state) => state.repoId);
  const [open, setOpen] = useState(false);
  // Guide-only suggestions (most repositories get some) wait in a quiet notice; an action the
  // repository's rules propose to run now, or what a stopped git service left half-done in the
  // repository, opens the dialog by itself.
  const recovery = actions.some(isRecoveryAction);
  const quiet = !recovery && actions.every((action) => action.guideOnly === true);
  useEffect(() => {
    setOpen(actions.length > 0 && (actions.some(isRecoveryAction) || !actions.every((action) => action.guideOnly === true)));
  }, [actions]);
  const dismiss = () => {
    useProposedActions.getState().dismissCurrent();
    setOpen(false);
  };
  const badge = intl.formatMessage({ id: 'proposedActions.badge', defaultMessage: 'Repo Guidance' });
  if (!open && quiet && actions.length > 0) {
    return (
      <aside
        data-testid="guidance-notice"
        className="fixed bottom-3 left-1/2 z-40 flex w-max max-w-[min(26rem,calc(100vw-1.5rem))] -translate-x-1/2 items-center gap-2 rounded-lg border border-border bg-surface px-3 py-2 text-xs text-text shadow-lg"
      >
        <Bell size={14} aria-hidden="true" className="shrink-0 text-accent" />
        <span className="shrink-0 font-semibold">{badge}</span>
        <span className="min-w-0 flex-1 truncate text-text-muted" title={actions.map((action) => action.name).join('\n')}>
          {actions[0].name}
          {actions.length > 1 ? ` +${actions.length - 1}` : ''}
        </span>
        <button type="button" className="shrink-0 rounded border border-border px-2 py-0.5 hover:bg-surface-hover" onClick={() => setOpen(true)}>
          {intl.formatMessage({ id: 'proposedActions.review', defaultMessage: 'Review' })}
        </button>
        <button type="button" className="shrink-0 rounded border border-border px-2 py-0.5 hover:bg-surface-hover" onClick={dismiss}>
          {intl.formatMessage({ id: 'proposedActions.dismiss', defaultMessage: 'Dismiss' })}
        </button>
      </aside>
    );
  }
  return (
    <ModalShell
      isOpen={open && actions.length > 0}
      onClose={dismiss}
      size="xl"
      title={
        recovery
          ? intl.formatMessage({ id: 'proposedActions.recoveryTitle', defaultMessage: 'Interrupted Work Found' })
          : intl.formatMessage({ id: 'proposedActions.title', defaultMessage: 'Environment Changes Detected' })
      }
      description={
        recovery
          ? intl.formatMessage({
              id: 'proposedActions.recoveryDescription',
              defaultMessage: 'The git service stopped in the middle of an operation on this repository. This is what it left, and the way out of each:',
            })
          : intl.formatMessage({
              id: 'proposedActions.description',
              defaultMessage: 'Ostrel detected repository hygiene follow-ups that may keep this repo more portable and less noisy:',
            })
      }
      badge={
        <span className="inline-flex items-center gap-1">
          <Bell size={12} aria-hidden="true" />
          {badge}
        </span>
      }
      footer={
        <div className="flex w-full items-center justify-between gap-3">
          <p className="text-xs text-text-muted">
            {intl.formatMessage({ id: 'proposedActions.footer', defaultMessage: 'Review the suggestion, run it now, or dismiss it and keep working.' })}
          </p>
          <button type="button" className={BUTTON_NEUTRAL} onClick={dismiss}>
            {intl.formatMessage({ id: 'proposedActions.dismiss', defaultMessage: 'Dismiss' })}
          </button>
        </div>
      }
    >
      <ul className="space-y-2">
        {actions.map((action, index) => (
          <ActionRow key={`${index}:${action.name}:${action.run}`} action={action} repoId={repoId} />
        ))}
      </ul>
    </ModalShell>
  );
}

export function CommandOutputDialog() {
  const intl = useIntl();
  const output = useProposedActions((state) => state.commandOutput);
  const close = useProposedActions((state) => state.closeOutput);
  if (!output?.visible) return null;
  const empty = !output.stdout && !output.stderr;
  return (
    <ModalShell
      isOpen
      onClose={close}
      size="5xl"
      bodyClassName="font-mono"
      title={output.title}
      description={
        output.success
          ? intl.formatMessage({
              id: 'commandOutput.description.success',
              defaultMessage: 'The command finished successfully. Review the output below if you need details.',
            })
          : intl.formatMessage({
              id: 'commandOutput.description.failure',
              defaultMessage: 'The command returned errors. Review stdout and stderr before retrying.',
            })
      }
      badge={
        output.success
          ? intl.formatMessage({ id: 'commandOutput.badge.ok', defaultMessage: 'Command ok' })
          : intl.formatMessage({ id: 'commandOutput.badge.failed', defaultMessage: 'Command failed' })
      }
      footer={
        <button type="button" className={BUTTON_NEUTRAL} onClick={close}>
          {intl.formatMessage({ id: 'commandOutput.close', defaultMessage: 'Close' })}
        </button>
      }
    >
      {empty ? <p className="text-sm text-text-muted">{intl.formatMessage({ id: 'commandOutput.empty', defaultMessage: 'No output returned.' })}</p> : null}
      {output.stdout ? (
        <section>
          <p className="mb-1 text-xs font-semibold text-text-muted">{intl.formatMessage({ id: 'commandOutput.stdout', defaultMessage: 'Stdout' })}</p>
          <pre
            data-testid="command-stdout"
            className="max-h-[24rem] overflow-auto whitespace-pre-wrap break-words rounded-lg border border-border bg-surface-muted p-2 text-xs text-text"
          >
            {output.stdout}
          </pre>
        </section>
      ) : null}
      {output.stderr ? (
        <section className="mt-3">
          <p className="mb-1 text-xs font-semibold text-danger">{intl.formatMessage({ id: 'commandOutput.stderr', defaultMessage: 'Stderr' })}</p>
          <pre
            data-testid="command-stderr"
            className="max-h-[24rem] overflow-auto whitespace-pre-wrap break-words rounded-lg border border-danger/30 bg-danger/10 p-2 text-xs text-danger"
          >
            {output.stderr}
          </pre>
        </section>
      ) : null}
    </ModalShell>
  );
}
