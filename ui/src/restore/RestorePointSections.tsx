// The restore point dialog's explanations: what can be done now, what a merge restore point
// compares, whether undo and redo are available, the upstream's safety and the plan's steps.
import { useIntl } from 'react-intl';
import { TONE_BOX } from '../shared/dialogs/tones';
import { LtrData } from '../shared/DataText';
import type { RestorePoint } from '../session/tabs/repoTabs';
import { PLAN_STEP_LABELS, planPills, type RecoveryKind } from './restorePointModel';

export interface WhatNowProps {
  surgery: string | undefined;
  canUndo: boolean;
  canRedo: boolean;
  operation: string;
  result: string;
}

export function WhatNowSection({ surgery, canUndo, canRedo, operation, result }: WhatNowProps) {
  const intl = useIntl();
  return (
    <section className="rounded-xl border border-border px-3 py-2.5">
      <h3 className="mb-1 text-xs font-semibold tracking-wide text-text-muted uppercase">
        {intl.formatMessage({ id: 'rebaseCheckpoint.whatNow.title', defaultMessage: 'What you can do now' })}
      </h3>
      <ul className="list-disc space-y-1 ps-5 text-sm">
        <li>
          {intl.formatMessage(
            {
              id: 'rebaseCheckpoint.whatNow.refs',
              defaultMessage: 'Ostrel Quarn stores restore refs under {refs}; it does not create visible working-tree files.',
            },
            {
              refs: (
                <code key="refs" className="rounded bg-surface-muted px-1 font-mono text-xs">
                  refs/ostrel
                </code>
              ),
            },
          )}
        </li>
        <li>
          {intl.formatMessage({
            id: 'rebaseCheckpoint.whatNow.compare',
            defaultMessage: 'Compare the branch tip before the change against the current checkpointed tip.',
          })}
        </li>
        {surgery ? (
          <li>
            {intl.formatMessage(
              {
                id: 'rebaseCheckpoint.whatNow.surgery',
                defaultMessage: 'This restore point is tagged as {label} so Safety Timeline can explain what history surgery happened.',
              },
              { label: <bdi key="label">{surgery}</bdi> },
            )}
          </li>
        ) : null}
        <li>
          {canUndo
            ? intl.formatMessage(
                {
                  id: 'rebaseCheckpoint.whatNow.undo',
                  defaultMessage: 'Undo will move the current branch back to the saved before state for {operation}.',
                },
                { operation },
              )
            : intl.formatMessage({
                id: 'rebaseCheckpoint.whatNow.undoDisabled',
                defaultMessage: 'Undo is disabled because this Quarn restore point is already restored.',
              })}
        </li>
        <li>
          {canRedo
            ? intl.formatMessage({ id: 'rebaseCheckpoint.whatNow.redo', defaultMessage: 'Redo will re-apply the saved {result}.' }, { result })
            : intl.formatMessage({
                id: 'rebaseCheckpoint.whatNow.redoDisabled',
                defaultMessage: 'Redo is disabled until the Quarn restore point has been undone.',
              })}
        </li>
      </ul>
    </section>
  );
}

export function MergeSection() {
  const intl = useIntl();
  return (
    <section className="rounded-xl border border-border px-3 py-2.5 text-sm" data-testid="restore-merge">
      <h3 className="mb-1 text-xs font-semibold tracking-wide text-text-muted uppercase">
        {intl.formatMessage({ id: 'rebaseCheckpoint.merge.title', defaultMessage: 'Merge restore point' })}
      </h3>
      <ul className="list-disc space-y-1 ps-5">
        <li>
          {intl.formatMessage({
            id: 'rebaseCheckpoint.merge.clean',
            defaultMessage: 'Clean merge: Quarn compares the pre-merge branch tip with the merge result Git completed automatically.',
          })}
        </li>
        <li>
          {intl.formatMessage({
            id: 'rebaseCheckpoint.merge.resolved',
            defaultMessage:
              'Resolved-conflict merge: Quarn compares the pre-merge branch tip with the commit created after you staged resolutions and continued.',
          })}
        </li>
        <li>
          {intl.formatMessage({
            id: 'rebaseCheckpoint.merge.undoRedo',
            defaultMessage: 'Undo returns to the pre-merge tip; redo re-applies the saved merge result.',
          })}
        </li>
      </ul>
    </section>
  );
}

export function RecoverySection({ kind, recovery }: { kind: RecoveryKind; recovery: { title: string; body: string } }) {
  return (
    <section
      data-testid="restore-recovery"
      data-kind={kind}
      className={`rounded-xl border px-3 py-2.5 ${kind === 'compare' ? TONE_BOX.warning : TONE_BOX.success}`}
    >
      <h3 className="text-sm font-semibold">{recovery.title}</h3>
      <p className="mt-0.5 text-sm text-text">{recovery.body}</p>
    </section>
  );
}

export function UpstreamSection({ point, upstream }: { point: RestorePoint; upstream: string | undefined }) {
  const intl = useIntl();
  return (
    <section className="rounded-xl border border-border px-3 py-2.5 text-sm" data-testid="restore-upstream">
      <h3 className="mb-1 text-xs font-semibold tracking-wide text-text-muted uppercase">
        {intl.formatMessage({ id: 'rebaseCheckpoint.upstream.title', defaultMessage: 'Upstream safety' })}
      </h3>
      <p>
        {upstream
          ? intl.formatMessage(
              { id: 'rebaseCheckpoint.upstream.value', defaultMessage: 'Upstream: {upstream}' },
              { upstream: <LtrData key="upstream">{upstream}</LtrData> },
            )
          : intl.formatMessage({ id: 'rebaseCheckpoint.upstream.none', defaultMessage: 'This branch has no configured upstream.' })}
      </p>
      {point.before_commit_reachable_from_upstream === true ? (
        <p className="mt-1 text-risk-medium" data-testid="restore-shared">
          {intl.formatMessage({
            id: 'rebaseCheckpoint.upstream.shared',
            defaultMessage: 'The saved tip is already reachable from the upstream branch. Treat undo/redo as a shared-history operation.',
          })}
        </p>
      ) : (
        <p className="mt-1 text-text-muted">
          {intl.formatMessage({
            id: 'rebaseCheckpoint.upstream.localOnly',
            defaultMessage: 'The saved tip does not appear on the upstream branch, so this looks like a local-only Quarn restore point.',
          })}
        </p>
      )}
    </section>
  );
}

export function PlanSection({ plan }: { plan: RestorePoint['plan'] }) {
  const intl = useIntl();
  const pills = planPills(plan);
  if (pills.length === 0) return null;
  return (
    <section className="rounded-xl border border-border px-3 py-2.5" data-testid="restore-plan">
      <h3 className="mb-1.5 text-xs font-semibold tracking-wide text-text-muted uppercase">
        {intl.formatMessage({ id: 'rebaseCheckpoint.plan.title', defaultMessage: 'Plan summary' })}
      </h3>
      <div className="flex flex-wrap gap-1.5">
        {pills.map(({ step, count }) => (
          <span key={step} data-step={step} className="rounded-full border border-border bg-surface-muted px-2 py-0.5 text-xs">
            {intl.formatMessage(PLAN_STEP_LABELS[step])} <LtrData className="font-semibold">{count}</LtrData>
          </span>
        ))}
      </div>
    </section>
  );
}
