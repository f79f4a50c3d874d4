// The repository's recent restore points, each with its commits, its state and its actions; a
// note instead when the one shown is the only one stored.
import { useIntl } from 'react-intl';
import { LtrData } from '../shared/DataText';
import { restorePointKey, type RestorePoint } from '../session/tabs/repoTabs';
import { createdAtMs, historyEntries, operationLabelMessage, referenceText, shortCommit } from './restorePointModel';

export interface RestorePointHistoryProps {
  point: RestorePoint;
  recentCheckpoints: readonly RestorePoint[];
  onCompare(checkpoint: RestorePoint): void;
  onCopyDiff?(checkpoint: RestorePoint): void;
}

export function RestorePointHistory({ point, recentCheckpoints, onCompare, onCopyDiff }: RestorePointHistoryProps) {
  const intl = useIntl();
  const history = historyEntries(point, recentCheckpoints);
  return (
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
            {history.map(({ point: entry, current }) => (
              <HistoryRow key={restorePointKey(entry)} entry={entry} current={current} onCompare={onCompare} onCopyDiff={onCopyDiff} />
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

function HistoryRow({
  entry,
  current,
  onCompare,
  onCopyDiff,
}: { entry: RestorePoint; current: boolean } & Pick<RestorePointHistoryProps, 'onCompare' | 'onCopyDiff'>) {
  const intl = useIntl();
  const when = createdAtMs(entry);
  return (
    <li data-history-row data-current={current ? 'true' : undefined} className="flex flex-wrap items-center gap-2 py-1.5">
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
        <LtrData>{referenceText(entry.branch_ref) ?? intl.formatMessage({ id: 'rebaseCheckpoint.noUpstream', defaultMessage: 'No upstream' })}</LtrData>
        {' - '}
        {when ? intl.formatDate(when, { dateStyle: 'medium', timeStyle: 'short' }) : ''}
      </span>
      <span className="ms-auto flex gap-1">
        <button type="button" className="rounded border border-border px-1.5 text-xs hover:bg-surface-hover" onClick={() => onCompare(entry)}>
          {intl.formatMessage({ id: 'rebaseCheckpoint.history.compare', defaultMessage: 'Compare' })}
        </button>
        {onCopyDiff ? (
          <button type="button" className="rounded border border-border px-1.5 text-xs hover:bg-surface-hover" onClick={() => onCopyDiff(entry)}>
            {intl.formatMessage({ id: 'rebaseCheckpoint.copyDiff', defaultMessage: 'Copy diff' })}
          </button>
        ) : null}
      </span>
    </li>
  );
}
