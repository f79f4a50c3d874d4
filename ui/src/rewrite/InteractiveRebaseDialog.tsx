// Rewriting the commits from a chosen commit up to the branch tip: the plan starts as the preview
// with every commit picked; each step can be reworded, squashed, fixed up or dropped, and moved.
// The plan's checks run before the rebase command; a failure stays inside the dialog.
import { useIntl } from 'react-intl';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../shared/dialogs/DialogSections';
import { planBaseLabel, planFromPreview, remainingCount } from './rebasePlan';
import { useInteractiveRebase } from './useInteractiveRebase';
import { RebasePlanFacts } from './RebasePlanFacts';
import { RebaseStepRow } from './RebaseStepRow';
import type { InteractiveRebaseDialogProps } from './interactiveRebaseTypes';

export function InteractiveRebaseDialog(props: InteractiveRebaseDialogProps) {
  const { start, onClose } = props;
  const t = useIntl().formatMessage;
  const { loaded, loading, steps, error, busy, authors, edit, startRebase } = useInteractiveRebase(t, props);
  const total = steps.length;
  const footer = (
    <>
      <button type="button" className={BUTTON_NEUTRAL} disabled={busy || loading || !loaded} onClick={() => edit(() => planFromPreview(loaded))}>
        {t({ id: 'interactiveRebase.resetPlan', defaultMessage: 'Reset plan' })}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={onClose}>
        {t({ id: 'common.cancel', defaultMessage: 'Cancel' })}
      </button>
      <button type="button" className={BUTTON_ACCENT} disabled={busy || loading || total === 0} onClick={() => void startRebase()} data-testid="rebase-start">
        {busy
          ? t({ id: 'interactiveRebase.applying', defaultMessage: 'Applying...' })
          : t({ id: 'interactiveRebase.start', defaultMessage: 'Start interactive rebase' })}
      </button>
    </>
  );

  return (
    <ModalShell
      isOpen
      onClose={onClose}
      closeDisabled={busy}
      size="2xl"
      title={t({ id: 'interactiveRebase.title', defaultMessage: 'Interactive rebase' })}
      description={t({
        id: 'interactiveRebase.description',
        defaultMessage: 'Rewrite the commits from the starting point up to the branch tip: reorder, reword, squash, fix up or drop them.',
      })}
      badge={t({ id: 'interactiveRebase.badge', defaultMessage: 'History rewrite' })}
      footer={footer}
    >
      <div className="space-y-3 text-sm text-text" data-testid="interactive-rebase">
        <RebasePlanFacts start={start} base={planBaseLabel(loading, loaded)} total={total} remaining={remainingCount(steps)} />
        {loading ? <p className="text-text-muted">{t({ id: 'interactiveRebase.loadingPreview', defaultMessage: 'Loading rebase preview...' })}</p> : null}
        {!loading && loaded && total === 0 ? (
          <p className="text-text-muted">
            {t({ id: 'interactiveRebase.emptyPreview', defaultMessage: 'No commits are available for interactive rebase from this point.' })}
          </p>
        ) : null}
        <ol className="space-y-2" data-testid="rebase-steps">
          {steps.map((step, index) => (
            <RebaseStepRow key={step.commit_id} step={step} index={index} total={total} author={authors[step.commit_id]} busy={busy} edit={edit} />
          ))}
        </ol>
        <p className="text-xs text-text-muted">
          {t({
            id: 'interactiveRebase.supportedActions',
            defaultMessage:
              'Pick keeps a commit, Reword changes its message, Squash folds it into the commit above and keeps both messages, Fixup folds it in and keeps only the message above, Drop removes it.',
          })}
        </p>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </div>
    </ModalShell>
  );
}
