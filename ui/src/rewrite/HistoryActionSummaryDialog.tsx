// After a reset, cherry-pick or revert: where HEAD was, where it is now, what to check, and the
// restore point that can take it back when the loaded one belongs to this action.
import type { ReactNode } from 'react';
import { useIntl, type IntlShape } from 'react-intl';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../shared/dialogs/DialogSections';
import { TONE_BOX } from '../shared/dialogs/tones';
import { operationInSentenceMessage, operationLabelMessage } from '../restore';
import { LtrData } from '../shared/DataText';
import type { RestorePoint } from '../session/tabs/repoTabs';
import { restorePointMatches, type CommitRef, type HistoryActionSummary } from './actionSummary';
import type { SummaryKind } from './pendingAction';

export interface HistoryActionSummaryDialogProps {
  summary: HistoryActionSummary;
  restorePoint: RestorePoint | null;
  onClose(): void;
  onCompare(summary: HistoryActionSummary): void;
  onOpenRestorePoint(): void;
}

// The restore point an action of this kind records, for its label.
const POINT_OF_KIND: Record<SummaryKind, RestorePoint> = {
  'reset-soft': { operation: 'reset', reset_mode: 'soft' },
  'reset-hard': { operation: 'reset', reset_mode: 'hard' },
  'reset-mixed': { operation: 'reset', reset_mode: 'mixed' },
  'cherry-pick': { operation: 'cherry-pick' },
  revert: { operation: 'revert' },
};

function texts(intl: IntlShape, kind: SummaryKind): { description: string; checks: string[] } {
  const t = intl.formatMessage;
  switch (kind) {
    case 'reset-soft':
      return {
        description: t({
          id: 'historyAction.summary.description.softReset',
          defaultMessage: 'The branch moved back; the changes of the commits it left are staged in the index.',
        }),
        checks: [
          t({
            id: 'historyAction.summary.safety.softReset.compare',
            defaultMessage: 'Compare before and after to see which commits the branch no longer holds.',
          }),
          t({ id: 'historyAction.summary.safety.softReset.index', defaultMessage: 'Review the staged changes: they are the work of those commits.' }),
          t({ id: 'historyAction.summary.safety.softReset.review', defaultMessage: 'Commit again when the staged result is what you want.' }),
        ],
      };
    case 'reset-hard':
      return {
        description: t({
          id: 'historyAction.summary.description.hardReset',
          defaultMessage: 'The branch, index and working tree now match the target commit.',
        }),
        checks: [
          t({ id: 'historyAction.summary.safety.hardReset.compare', defaultMessage: 'Compare before and after to confirm which commits left the branch.' }),
          t({ id: 'historyAction.summary.safety.hardReset.rewrite', defaultMessage: 'If the branch was shared, pushing it now rewrites history for others.' }),
          t({
            id: 'historyAction.summary.safety.hardReset.audit',
            defaultMessage: 'Check the stash list and the safety timeline for work you may still need.',
          }),
        ],
      };
    case 'reset-mixed':
      return {
        description: t({
          id: 'historyAction.summary.description.reset',
          defaultMessage: 'The branch moved; the changes of the commits it left are in the working tree, unstaged.',
        }),
        checks: [
          t({ id: 'historyAction.summary.safety.reset.compare', defaultMessage: 'Compare before and after to see which commits the branch no longer holds.' }),
          t({ id: 'historyAction.summary.safety.reset.worktree', defaultMessage: 'Review the unstaged changes in the working tree.' }),
          t({ id: 'historyAction.summary.safety.reset.verify', defaultMessage: 'Stage and commit again only what you mean to keep.' }),
        ],
      };
    case 'cherry-pick':
      return {
        description: t({
          id: 'historyAction.summary.description.cherryPick',
          defaultMessage: 'A copy of the target commit was added on top of the current branch.',
        }),
        checks: [
          t({ id: 'historyAction.summary.safety.cherryPick.original', defaultMessage: 'The original commit stays where it was; both now exist.' }),
          t({ id: 'historyAction.summary.safety.cherryPick.compare', defaultMessage: 'Compare before and after to check the copied changes.' }),
          t({ id: 'historyAction.summary.safety.cherryPick.shared', defaultMessage: 'Merging both branches later may show the same change twice.' }),
        ],
      };
    default:
      return {
        description: t({
          id: 'historyAction.summary.description.revert',
          defaultMessage: 'A new commit that undoes the target commit was added on top of the current branch.',
        }),
        checks: [
          t({ id: 'historyAction.summary.safety.revert.additive', defaultMessage: 'History was not rewritten: the revert is an ordinary new commit.' }),
          t({ id: 'historyAction.summary.safety.revert.compare', defaultMessage: 'Compare before and after to check what was undone.' }),
          t({ id: 'historyAction.summary.safety.revert.shared', defaultMessage: 'The revert is safe to push to a shared branch.' }),
        ],
      };
  }
}

function Card({ title, children, testId }: { title: string; children: ReactNode; testId: string }) {
  return (
    <div className="min-w-0 rounded-xl border border-border px-3 py-2">
      <div className="text-xs text-text-muted uppercase">{title}</div>
      <div className="truncate text-sm" dir="auto" data-testid={testId}>
        {children}
      </div>
    </div>
  );
}

const commitText = (commit: CommitRef) => (
  <>
    <LtrData className="font-mono">{commit.id.slice(0, 7)}</LtrData> {commit.summary}
  </>
);

export function HistoryActionSummaryDialog({ summary, restorePoint, onClose, onCompare, onOpenRestorePoint }: HistoryActionSummaryDialogProps) {
  const intl = useIntl();
  const t = intl.formatMessage;
  const { description, checks } = texts(intl, summary.kind);
  const label = t(operationLabelMessage(POINT_OF_KIND[summary.kind]));
  const head = summary.currentRef?.replace(/^refs\/(heads|remotes|tags)\//, '') || t({ id: 'commitContext.detachedHead', defaultMessage: 'Detached HEAD' });
  const matching = restorePointMatches(summary, restorePoint) ? restorePoint : null;
  const footer = (
    <>
      <button type="button" className={BUTTON_NEUTRAL} onClick={onClose}>
        {t({ id: 'common.close', defaultMessage: 'Close' })}
      </button>
      <button type="button" className={BUTTON_ACCENT} onClick={() => onCompare(summary)} data-testid="summary-compare">
        {t({ id: 'rebaseCheckpoint.compareBeforeAfter', defaultMessage: 'Compare before/after' })}
      </button>
    </>
  );
  return (
    <ModalShell
      isOpen
      onClose={onClose}
      size="xl"
      title={t({ id: 'historyAction.summary.title', defaultMessage: '{action} summary' }, { action: label })}
      description={description}
      badge={t({ id: 'historyAction.summary.badge', defaultMessage: 'History follow-up' })}
      footer={footer}
    >
      <div className="space-y-3 text-sm text-text" data-testid="history-action-summary" data-summary-kind={summary.kind}>
        <div className="grid grid-cols-2 gap-2">
          <Card title={t({ id: 'historyAction.summary.card.action', defaultMessage: 'Action' })} testId="summary-action">
            {label} · <LtrData>{head}</LtrData>
          </Card>
          <Card title={t({ id: 'historyAction.summary.card.target', defaultMessage: 'Target' })} testId="summary-target">
            {commitText(summary.targetCommit)}
          </Card>
          <Card title={t({ id: 'historyAction.summary.card.before', defaultMessage: 'Before' })} testId="summary-before">
            {commitText(summary.beforeCommit)}
          </Card>
          <Card title={t({ id: 'historyAction.summary.card.after', defaultMessage: 'After' })} testId="summary-after">
            {commitText(summary.afterCommit)}
          </Card>
        </div>
        <section className={`rounded-xl border px-3 py-2.5 ${TONE_BOX.info}`}>
          <h3 className="mb-1 text-xs font-semibold tracking-wide uppercase">
            {t({ id: 'historyAction.summary.verifyTitle', defaultMessage: 'What to verify now' })}
          </h3>
          <ul className="list-disc space-y-1 ps-5">
            {checks.map((check) => (
              <li key={check}>{check}</li>
            ))}
          </ul>
        </section>
        {matching ? (
          <section className={`rounded-xl border px-3 py-2.5 ${TONE_BOX.info}`} data-testid="summary-restore-point">
            <h3 className="mb-1 text-xs font-semibold tracking-wide uppercase">
              {t({ id: 'historyAction.summary.recovery.availableTitle', defaultMessage: 'Restore point available' })}
            </h3>
            <p>
              {t(
                {
                  id: 'historyAction.summary.recovery.available.body',
                  defaultMessage: 'Quarn saved a restore point before this {action}; it can put the branch back where it was.',
                },
                { action: t(operationInSentenceMessage(matching)) },
              )}
            </p>
            <p className="text-text-muted">{t({ id: 'historyAction.summary.recovery.available.open', defaultMessage: 'Open it to compare, undo or redo.' })}</p>
            <button type="button" className={`${BUTTON_NEUTRAL} mt-2`} onClick={onOpenRestorePoint} data-testid="summary-open-restore-point">
              {t(
                { id: 'historyAction.summary.openNamedCheckpoint', defaultMessage: 'Open {action} Quarn restore point' },
                { action: t(operationInSentenceMessage(matching)) },
              )}
            </button>
          </section>
        ) : (
          <section className={`rounded-xl border px-3 py-2.5 ${TONE_BOX.warning}`} data-testid="summary-no-restore-point">
            <h3 className="mb-1 text-xs font-semibold tracking-wide uppercase">
              {t({ id: 'historyAction.summary.recovery.missingTitle', defaultMessage: 'No matching restore point is open' })}
            </h3>
            <p>
              {restorePoint
                ? t(
                    { id: 'historyAction.summary.recovery.missing.body', defaultMessage: 'The loaded restore point does not belong to this {action}.' },
                    { action: t(operationInSentenceMessage(POINT_OF_KIND[summary.kind])) },
                  )
                : t({ id: 'historyAction.summary.recovery.none.body', defaultMessage: 'No restore point is loaded for this repository.' })}
            </p>
            <p className="text-text-muted">
              {t({
                id: 'historyAction.summary.recovery.missing.recover',
                defaultMessage: 'To go back, use the safety timeline: the reflog keeps the commit HEAD was on before.',
              })}
            </p>
          </section>
        )}
      </div>
    </ModalShell>
  );
}
