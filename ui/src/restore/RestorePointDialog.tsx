// The restore point dialog: what the last risky history operation recorded, what undo and redo
// would do, and the repository's recent restore points. Undo and redo belong to the caller; before
// calling either, the dialog reads the repository's latest restore point again, because the
// commands act on that one and not on the one drawn here.
import { useState, type ReactNode } from 'react';
import { useIntl, type IntlShape } from 'react-intl';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, ErrorBox } from '../shared/dialogs/DialogSections';
import { TONE_BOX } from '../shared/dialogs/tones';
import { cleanErrorMessage } from '../shared/recovery/handled';
import { useRepo } from '../session/pageSession';
import { LtrData } from '../shared/DataText';
import { restorePointKey, type RestorePoint } from '../session/tabs/repoTabs';
import {
  createdAtMs,
  freshness,
  historyEntries,
  operationInSentenceMessage,
  operationLabelMessage,
  planPills,
  PLAN_STEP_LABELS,
  recoveryKind,
  referenceText,
  shortCommit,
  type RecoveryKind,
} from './restorePointModel';

export interface RestorePointDialogProps {
  isOpen: boolean;
  checkpoint: RestorePoint | null | undefined;
  onClose(): void;
  onCompare(checkpoint: RestorePoint): void;
  onCopyDiff?(checkpoint: RestorePoint): void;
  onUndo(): unknown;
  onRedo(): unknown;
  recentCheckpoints?: readonly RestorePoint[];
  /** Reads the repository's latest restore point; the open session's by default. */
  readLatest?(): Promise<RestorePoint | null>;
}

const readSessionLatest = () => useRepo.getState().loadRebaseCheckpoint() as Promise<RestorePoint | null>;

type Notice = { kind: 'newer' | 'gone' | 'unavailable' } | { kind: 'failed'; message: string };

function resultText(intl: IntlShape, point: RestorePoint): string {
  return point.operation === 'merge'
    ? intl.formatMessage({ id: 'rebaseCheckpoint.result.merge', defaultMessage: 'merge result' })
    : intl.formatMessage(
        { id: 'rebaseCheckpoint.result.operation', defaultMessage: '{operation} result' },
        { operation: intl.formatMessage(operationInSentenceMessage(point)) },
      );
}

function recoveryTexts(intl: IntlShape, kind: RecoveryKind, operation: string, result: string): { title: string; body: string } {
  switch (kind) {
    case 'both':
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.bothTitle', defaultMessage: 'Undo and redo are available' }),
        body: intl.formatMessage(
          {
            id: 'rebaseCheckpoint.recovery.bothBody',
            defaultMessage: 'This Quarn restore point can move the branch back to the saved before state or re-apply the saved {result}.',
          },
          { result },
        ),
      };
    case 'undo':
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.undoTitle', defaultMessage: 'Undo is available' }),
        body: intl.formatMessage(
          {
            id: 'rebaseCheckpoint.recovery.undoBody',
            defaultMessage: 'This Quarn restore point can move the branch back to the saved before state for {operation}.',
          },
          { operation },
        ),
      };
    case 'redo':
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.redoTitle', defaultMessage: 'Redo is available' }),
        body: intl.formatMessage(
          { id: 'rebaseCheckpoint.recovery.redoBody', defaultMessage: 'This Quarn restore point has been undone; redo can re-apply the saved {result}.' },
          { result },
        ),
      };
    default:
      return {
        title: intl.formatMessage({ id: 'rebaseCheckpoint.recovery.compareTitle', defaultMessage: 'Comparison-only restore point' }),
        body: intl.formatMessage({
          id: 'rebaseCheckpoint.recovery.compareBody',
          defaultMessage:
            'Undo and redo are not currently available for this Quarn restore point, but the saved before/after commits are still useful for audit and manual recovery.',
        }),
      };
  }
}

function noticeText(intl: IntlShape, notice: Notice): string {
  switch (notice.kind) {
    case 'newer':
      return intl.formatMessage({
        id: 'rebaseCheckpoint.stale.newer',
        defaultMessage: 'A newer restore point was recorded for this repository, so nothing was changed. It is shown now: review it before undoing or redoing.',
      });
    case 'gone':
      return intl.formatMessage({
        id: 'rebaseCheckpoint.stale.gone',
        defaultMessage: 'This repository no longer stores the restore point shown, so nothing was changed.',
      });
    case 'unavailable':
      return intl.formatMessage({
        id: 'rebaseCheckpoint.stale.unavailable',
        defaultMessage: 'The restore point changed since it was shown and no longer allows this action, so nothing was changed.',
      });
    default:
      return intl.formatMessage(
        { id: 'rebaseCheckpoint.stale.readFailed', defaultMessage: 'Could not confirm the latest restore point, so nothing was changed. {error}' },
        { error: notice.message },
      );
  }
}

function Tile({ caption, children, testId }: { caption: string; children: ReactNode; testId: string }) {
  return (
    <div data-testid={testId} className="min-w-0 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5">
      <div className="text-xs font-semibold tracking-wide text-text-muted uppercase">{caption}</div>
      <div className="mt-1 min-w-0 text-sm font-medium [overflow-wrap:anywhere]">{children}</div>
    </div>
  );
}

function CommitTile({ caption, commit, testId }: { caption: string; commit: unknown; testId: string }) {
  const full = typeof commit === 'string' ? commit : '';
  return (
    <Tile caption={caption} testId={testId}>
      <LtrData className="font-mono">{shortCommit(full)}</LtrData>
      <div className="truncate font-mono text-xs font-normal text-text-muted" title={full}>
        <LtrData>{full}</LtrData>
      </div>
    </Tile>
  );
}

export function RestorePointDialog(props: RestorePointDialogProps) {
  const { isOpen, checkpoint } = props;
  if (!isOpen || !checkpoint) return null;
  return <OpenRestorePointDialog {...props} checkpoint={checkpoint} />;
}

function OpenRestorePointDialog({
  checkpoint,
  onClose,
  onCompare,
  onCopyDiff,
  onUndo,
  onRedo,
  recentCheckpoints = [],
  readLatest = readSessionLatest,
}: RestorePointDialogProps & { checkpoint: RestorePoint }) {
  const intl = useIntl();
  // The restore point the repository reported when the user last asked to act, when it differs
  // from the one given: the user must see it before anything runs.
  const [fresh, setFresh] = useState<RestorePoint | null>(null);
  const [notice, setNotice] = useState<Notice | null>(null);
  const [busy, setBusy] = useState(false);
  // The given restore point wins once it names the same one (its flags may be newer).
  const point = fresh && restorePointKey(fresh) !== restorePointKey(checkpoint) ? fresh : checkpoint;
  const operation = intl.formatMessage(operationInSentenceMessage(point));
  const result = resultText(intl, point);
  const kind = recoveryKind(point);
  const branch = referenceText(point.branch_ref) ?? intl.formatMessage({ id: 'rebaseCheckpoint.noUpstream', defaultMessage: 'No upstream' });
  const upstream = point.branch_has_upstream === true ? referenceText(point.upstream_ref) : undefined;
  const recovery = recoveryTexts(intl, kind, operation, result);
  const pills = planPills(point.plan);
  const history = historyEntries(point, recentCheckpoints);
  const surgery = typeof point.surgery_label === 'string' && point.surgery_label.trim() ? point.surgery_label : undefined;
  const canUndo = point.can_undo === true;
  const canRedo = point.can_redo === true;

  async function act(which: 'undo' | 'redo') {
    if (busy) return;
    setBusy(true);
    setNotice(null);
    try {
      let latest: RestorePoint | null;
      try {
        latest = await readLatest();
      } catch (error) {
        setNotice({ kind: 'failed', message: cleanErrorMessage(error) });
        return;
      }
      const state = freshness(point, latest);
      if (state !== 'current' || !latest) {
        if (latest) setFresh(latest);
        setNotice({ kind: state === 'gone' ? 'gone' : 'newer' });
        return;
      }
      // Same restore point, but its state may have moved on (undone or redone elsewhere).
      if (which === 'undo' ? latest.can_undo !== true : latest.can_redo !== true) {
        setFresh(latest);
        setNotice({ kind: 'unavailable' });
        return;
      }
      await (which === 'undo' ? onUndo() : onRedo());
    } finally {
      setBusy(false);
    }
  }

  const footer = (
    <>
      <button type="button" className={BUTTON_NEUTRAL} onClick={onClose}>
        {intl.formatMessage({ id: 'common.close', defaultMessage: 'Close' })}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} onClick={() => onCompare(point)} data-testid="restore-compare">
        {intl.formatMessage({ id: 'rebaseCheckpoint.compareBeforeAfter', defaultMessage: 'Compare before/after' })}
      </button>
      {onCopyDiff ? (
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => onCopyDiff(point)}>
          {intl.formatMessage({ id: 'rebaseCheckpoint.copyDiff', defaultMessage: 'Copy diff' })}
        </button>
      ) : null}
      {canUndo ? (
        <button type="button" className={BUTTON_DANGER} disabled={busy} onClick={() => void act('undo')} data-testid="restore-undo">
          {intl.formatMessage({ id: 'rebaseCheckpoint.undoOperation', defaultMessage: 'Undo {operation}' }, { operation })}
        </button>
      ) : null}
      {canRedo ? (
        <button type="button" className={BUTTON_ACCENT} disabled={busy} onClick={() => void act('redo')} data-testid="restore-redo">
          {intl.formatMessage({ id: 'rebaseCheckpoint.redoOperation', defaultMessage: 'Redo {operation}' }, { operation })}
        </button>
      ) : null}
    </>
  );

  return (
    <ModalShell
      isOpen
      onClose={onClose}
      size="xl"
      title={intl.formatMessage({ id: 'rebaseCheckpoint.title', defaultMessage: 'Quarn restore point' })}
      description={intl.formatMessage({
        id: 'rebaseCheckpoint.description',
        defaultMessage:
          'Inspect the protected restore point created before the last risky Git operation, compare before and after, or undo and redo it safely.',
      })}
      badge={intl.formatMessage({ id: 'rebaseCheckpoint.badge', defaultMessage: 'Quarn safety checkpoint' })}
      footer={footer}
    >
      <div className="space-y-3" data-testid="restore-point-dialog" data-restore-key={restorePointKey(point)}>
        {notice ? (
          <div data-testid="restore-notice" data-notice={notice.kind}>
            <ErrorBox>{noticeText(intl, notice)}</ErrorBox>
          </div>
        ) : null}
        <div className="grid gap-2 sm:grid-cols-3">
          <Tile caption={intl.formatMessage({ id: 'rebaseCheckpoint.tile.operation', defaultMessage: 'Operation' })} testId="restore-tile-operation">
            <bdi>{surgery ?? intl.formatMessage(operationLabelMessage(point))}</bdi>
            <div className="text-xs font-normal text-text-muted">
              <LtrData>{branch}</LtrData>
            </div>
          </Tile>
          <CommitTile
            caption={intl.formatMessage({ id: 'rebaseCheckpoint.tile.before', defaultMessage: 'Before' })}
            commit={point.before_commit}
            testId="restore-tile-before"
          />
          <CommitTile
            caption={intl.formatMessage({ id: 'rebaseCheckpoint.tile.after', defaultMessage: 'After' })}
            commit={point.after_commit}
            testId="restore-tile-after"
          />
        </div>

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

        {point.operation === 'merge' ? (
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
        ) : null}

        <section
          data-testid="restore-recovery"
          data-kind={kind}
          className={`rounded-xl border px-3 py-2.5 ${kind === 'compare' ? TONE_BOX.warning : TONE_BOX.success}`}
        >
          <h3 className="text-sm font-semibold">{recovery.title}</h3>
          <p className="mt-0.5 text-sm text-text">{recovery.body}</p>
        </section>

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

        {pills.length > 0 ? (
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
        ) : null}

        <section className="rounded-xl border border-border px-3 py-2.5 text-sm" data-testid="restore-history">
          {history.length === 1 ? (
            <p className="text-text-muted">
              {intl.formatMessage({
                id: 'rebaseCheckpoint.history.empty',
                defaultMessage:
                  'This is the only restore point currently stored for this repository path. Future reset, merge, rebase, cherry-pick, and revert checkpoints will appear here so you can compare older recovery points.',
              })}
            </p>
          ) : (
            <>
              <h3 className="text-xs font-semibold tracking-wide text-text-muted uppercase">
                {intl.formatMessage({ id: 'rebaseCheckpoint.history.title', defaultMessage: 'Recent checkpoints' })}
              </h3>
              <p className="mb-2 text-text-muted">
                {intl.formatMessage({
                  id: 'rebaseCheckpoint.history.description',
                  defaultMessage: 'This repo keeps the latest recovery points ready for comparison.',
                })}
              </p>
              <ul className="divide-y divide-border">
                {history.map(({ point: entry, current }) => {
                  const when = createdAtMs(entry);
                  return (
                    <li
                      key={restorePointKey(entry)}
                      data-history-row
                      data-current={current ? 'true' : undefined}
                      className="flex flex-wrap items-center gap-2 py-1.5"
                    >
                      <span className="font-medium">{intl.formatMessage(operationLabelMessage(entry))}</span>
                      <LtrData className="font-mono text-xs">{`${shortCommit(entry.before_commit)} -> ${shortCommit(entry.after_commit)}`}</LtrData>
                      {current ? (
                        <span className="rounded-full bg-accent/15 px-1.5 text-xs text-accent">
                          {intl.formatMessage({ id: 'rebaseCheckpoint.history.current', defaultMessage: 'Current' })}
                        </span>
                      ) : null}
                      {entry.undone === true ? (
                        <span className="rounded-full bg-risk-medium-bg px-1.5 text-xs text-risk-medium">
                          {intl.formatMessage({ id: 'rebaseCheckpoint.history.undone', defaultMessage: 'Undone' })}
                        </span>
                      ) : null}
                      <span className="text-xs text-text-muted">
                        <LtrData>
                          {referenceText(entry.branch_ref) ?? intl.formatMessage({ id: 'rebaseCheckpoint.noUpstream', defaultMessage: 'No upstream' })}
                        </LtrData>
                        {' - '}
                        {when ? intl.formatDate(when, { dateStyle: 'medium', timeStyle: 'short' }) : ''}
                      </span>
                      <span className="ms-auto flex gap-1">
                        <button type="button" className="rounded border border-border px-1.5 text-xs hover:bg-surface-hover" onClick={() => onCompare(entry)}>
                          {intl.formatMessage({ id: 'rebaseCheckpoint.history.compare', defaultMessage: 'Compare' })}
                        </button>
                        {onCopyDiff ? (
                          <button
                            type="button"
                            className="rounded border border-border px-1.5 text-xs hover:bg-surface-hover"
                            onClick={() => onCopyDiff(entry)}
                          >
                            {intl.formatMessage({ id: 'rebaseCheckpoint.copyDiff', defaultMessage: 'Copy diff' })}
                          </button>
                        ) : null}
                      </span>
                    </li>
                  );
                })}
              </ul>
            </>
          )}
        </section>
      </div>
    </ModalShell>
  );
}
