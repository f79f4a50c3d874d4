// Rewriting the commits from a chosen commit up to the branch tip: the plan starts as the preview
// with every commit picked; each step can be reworded, squashed, fixed up or dropped, and moved.
// The plan's checks run before the rebase command; a failure stays inside the dialog.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { ArrowDown, ArrowUp } from 'lucide-react';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../shared/dialogs/DialogSections';
import { isActionHandled } from '../shared/recovery/handled';
import { PLAN_STEP_LABELS } from '../restore';
import { LtrData } from '../shared/DataText';
import type { RebaseAction, RebaseStep } from './commitMenuRules';
import { rebasePlanPayload } from './commitMenuRules';
import { moveStep, planFromPreview, REBASE_ACTIONS, rebasePlanProblem, remainingCount, withAction, withMessage, type RebasePreview } from './rebasePlan';

export interface InteractiveRebaseStart {
  commitId: string;
  summary: string;
}

export interface InteractiveRebaseDialogProps {
  start: InteractiveRebaseStart;
  preview(startCommit: string): Promise<unknown>;
  run(startCommit: string, steps: ReturnType<typeof rebasePlanPayload>): Promise<unknown>;
  /** After the rebase applied, with the restore point it reported (null when none). */
  onApplied(restorePoint: unknown): void;
  onClose(): void;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function InteractiveRebaseDialog({ start, preview, run, onApplied, onClose }: InteractiveRebaseDialogProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const [loaded, setLoaded] = useState<RebasePreview | null>(null);
  const [loading, setLoading] = useState(true);
  const [steps, setSteps] = useState<RebaseStep[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [authors, setAuthors] = useState<Record<string, string>>({});
  // A refused plan's message goes once the plan changes.
  const edit = (change: (current: RebaseStep[]) => RebaseStep[]) => {
    setSteps(change);
    setError(null);
  };

  useEffect(() => {
    let live = true;
    preview(start.commitId)
      .then((reply) => {
        if (!live) return;
        const shown = (reply ?? {}) as RebasePreview;
        setLoaded(shown);
        setSteps(planFromPreview(shown));
        setAuthors(Object.fromEntries((shown.commits ?? []).map((commit) => [commit.commit_id, commit.author ?? ''])));
      })
      .catch((failure) => {
        if (!live) return;
        if (isActionHandled(failure)) onClose();
        else setError(errorText(failure));
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // The preview is read once per opened dialog.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [start.commitId]);

  const startRebase = async () => {
    const problem = rebasePlanProblem(start.commitId, steps);
    if (problem) {
      setError(t(problem.message, problem.values));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const point = await run(start.commitId, rebasePlanPayload(steps));
      onApplied(point ?? null);
    } catch (failure) {
      // The recovery dialog already shows a failure the session handled.
      if (isActionHandled(failure)) onClose();
      else setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const base = loading ? '...' : loaded?.uses_root ? 'ROOT' : (loaded?.upstream ?? '').slice(0, 7) || '...';
  const total = steps.length;
  const remaining = remainingCount(steps);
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
        <dl className="grid grid-cols-3 gap-2">
          <div className="rounded-xl border border-border px-3 py-2">
            <dt className="text-xs text-text-muted uppercase">{t({ id: 'interactiveRebase.startingPoint', defaultMessage: 'Starting point' })}</dt>
            <dd className="truncate" dir="auto">
              {start.commitId ? (
                <>
                  <LtrData className="font-mono">{start.commitId.slice(0, 7)}</LtrData> {start.summary}
                </>
              ) : (
                t({ id: 'interactiveRebase.selectedCommit', defaultMessage: 'Selected commit' })
              )}
            </dd>
          </div>
          <div className="rounded-xl border border-border px-3 py-2">
            <dt className="text-xs text-text-muted uppercase">{t({ id: 'interactiveRebase.base', defaultMessage: 'Base' })}</dt>
            <dd data-testid="rebase-base">
              <LtrData className="font-mono">{base}</LtrData>
            </dd>
          </div>
          <div className="rounded-xl border border-border px-3 py-2">
            <dt className="text-xs text-text-muted uppercase">{t({ id: 'interactiveRebase.planSize', defaultMessage: 'Plan size' })}</dt>
            <dd data-testid="rebase-size">
              {t({ id: 'interactiveRebase.commits', defaultMessage: '{count, plural, one {# commit} other {# commits}}' }, { count: total })}
              {' · '}
              {t({ id: 'interactiveRebase.remaining', defaultMessage: '{count} remaining' }, { count: remaining })}
            </dd>
          </div>
        </dl>
        {loading ? <p className="text-text-muted">{t({ id: 'interactiveRebase.loadingPreview', defaultMessage: 'Loading rebase preview...' })}</p> : null}
        {!loading && loaded && total === 0 ? (
          <p className="text-text-muted">
            {t({ id: 'interactiveRebase.emptyPreview', defaultMessage: 'No commits are available for interactive rebase from this point.' })}
          </p>
        ) : null}
        <ol className="space-y-2" data-testid="rebase-steps">
          {steps.map((step, index) => {
            const sha = step.commit_id.slice(0, 7);
            const dropped = step.action === 'drop';
            return (
              <li
                key={step.commit_id}
                data-step-commit={step.commit_id}
                data-step-action={step.action}
                className={`rounded-xl border px-3 py-2 ${dropped ? 'border-danger/40 bg-danger/10' : 'border-border bg-surface-muted/40'}`}
              >
                <div className="flex items-center gap-2">
                  <span className="w-6 text-end text-text-muted tabular-nums">{index + 1}</span>
                  <select
                    aria-label={t({ id: 'interactiveRebase.actionFor', defaultMessage: 'Action for {sha}' }, { sha })}
                    className="rounded-lg border border-border bg-surface px-2 py-1"
                    value={step.action}
                    disabled={busy}
                    onChange={(event) => edit((current) => withAction(current, index, event.target.value as RebaseAction))}
                  >
                    {REBASE_ACTIONS.map((action) => (
                      <option key={action} value={action}>
                        {intl.formatMessage(PLAN_STEP_LABELS[action])}
                      </option>
                    ))}
                  </select>
                  <LtrData className="font-mono text-text-muted">{sha}</LtrData>
                  <span className={`min-w-0 flex-1 truncate ${dropped ? 'line-through' : ''}`} dir="auto">
                    {step.summary || t({ id: 'interactiveRebase.noSummary', defaultMessage: '(no summary)' })}
                  </span>
                  <span className="max-w-40 truncate text-xs text-text-muted" dir="auto">
                    {(authors[step.commit_id] ?? '').split('<')[0].trim() || t({ id: 'interactiveRebase.unknownAuthor', defaultMessage: 'Unknown author' })}
                  </span>
                  <button
                    type="button"
                    className="rounded p-1 hover:bg-surface-hover disabled:opacity-40"
                    aria-label={t({ id: 'interactiveRebase.up', defaultMessage: 'Move {sha} up' }, { sha })}
                    disabled={busy || index === 0}
                    onClick={() => edit((current) => moveStep(current, index, -1))}
                  >
                    <ArrowUp size={14} aria-hidden />
                  </button>
                  <button
                    type="button"
                    className="rounded p-1 hover:bg-surface-hover disabled:opacity-40"
                    aria-label={t({ id: 'interactiveRebase.down', defaultMessage: 'Move {sha} down' }, { sha })}
                    disabled={busy || index === total - 1}
                    onClick={() => edit((current) => moveStep(current, index, 1))}
                  >
                    <ArrowDown size={14} aria-hidden />
                  </button>
                </div>
                {step.action === 'reword' ? (
                  <label className="mt-2 block">
                    <span className="text-xs text-text-muted">{t({ id: 'interactiveRebase.newCommitMessage', defaultMessage: 'New commit message' })}</span>
                    <textarea
                      aria-label={t({ id: 'interactiveRebase.newMessageFor', defaultMessage: 'New message for {sha}' }, { sha })}
                      className="mt-1 block w-full rounded-lg border border-border bg-surface px-2 py-1 font-mono text-xs"
                      rows={3}
                      dir="auto"
                      value={step.new_message}
                      disabled={busy}
                      onChange={(event) => edit((current) => withMessage(current, index, event.target.value))}
                    />
                    <span className="text-xs text-text-muted">
                      {t({ id: 'interactiveRebase.rewordHint', defaultMessage: 'The first line becomes the summary; leave a blank line before the body.' })}
                    </span>
                  </label>
                ) : null}
              </li>
            );
          })}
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
