// One step of the rebase plan: its action, commit, summary and author, the moves up and down, and
// the new message when it is reworded.
import { useIntl } from 'react-intl';
import { ArrowDown, ArrowUp } from 'lucide-react';
import { PLAN_STEP_LABELS } from '../restore';
import { LtrData } from '../shared/DataText';
import type { RebaseAction, RebaseStep } from './commitMenuRules';
import { moveStep, REBASE_ACTIONS, withAction, withMessage } from './rebasePlan';

export interface RebaseStepRowProps {
  step: RebaseStep;
  index: number;
  total: number;
  author: string | undefined;
  busy: boolean;
  edit(change: (current: RebaseStep[]) => RebaseStep[]): void;
}

export function RebaseStepRow({ step, index, total, author, busy, edit }: RebaseStepRowProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const sha = step.commit_id.slice(0, 7);
  const dropped = step.action === 'drop';
  return (
    <li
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
          {(author ?? '').split('<')[0].trim() || t({ id: 'interactiveRebase.unknownAuthor', defaultMessage: 'Unknown author' })}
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
}
