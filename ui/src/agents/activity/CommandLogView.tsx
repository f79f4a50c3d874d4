// The commands the interface recently sent, newest first, with result and duration.
import { useIntl } from 'react-intl';
import { useCommandLogStore } from '../../bridge/commandLog';
import { LtrData } from '../../shared/DataText';

const RESULT_TONE = { running: 'text-upstream', success: 'text-branch', error: 'text-danger' } as const;

export function CommandLogView() {
  const intl = useIntl();
  const entries = useCommandLogStore((state) => state.entries);
  return (
    <div className="space-y-2" data-testid="command-log">
      <div className="flex flex-wrap items-start gap-2">
        <div className="min-w-0 flex-1">
          <span className="rounded-full border border-accent/40 px-2 text-[10px] font-semibold text-accent uppercase">
            {intl.formatMessage({ id: 'commandLog.badge', defaultMessage: 'Command evidence' })}
          </span>
          <h3 className="font-semibold">{intl.formatMessage({ id: 'commandLog.title', defaultMessage: 'Command Log' })}</h3>
          <p className="text-xs text-text-muted">
            {intl.formatMessage({
              id: 'commandLog.description',
              defaultMessage:
                'Ostrel records user-triggered Git operations here with duration, result and redacted arguments. Background read polling is skipped so this remains useful for beta support and safety review.',
            })}
          </p>
        </div>
        {entries.length > 0 ? (
          <button
            type="button"
            className="rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover"
            onClick={() => useCommandLogStore.getState().clear()}
          >
            {intl.formatMessage({ id: 'commandLog.clear', defaultMessage: 'Clear log' })}
          </button>
        ) : null}
      </div>
      {entries.length === 0 ? (
        <p className="text-sm text-text-muted">
          {intl.formatMessage({
            id: 'commandLog.empty',
            defaultMessage:
              'No command entries yet. Stage, commit, checkout, merge, stash, submodule, worktree or sync actions will appear here after they run.',
          })}
        </p>
      ) : (
        // A fixed layout keeps the table inside a narrow rail: the command column takes what the
        // other three leave, long names wrap and argument and error summaries are cut (full text
        // as the tooltip).
        <table className="w-full table-fixed text-xs">
          <colgroup>
            <col className="w-[4.75rem]" />
            <col />
            <col className="w-[4.25rem]" />
            <col className="w-[4.5rem]" />
          </colgroup>
          <thead className="text-text-muted">
            <tr>
              <th className="px-1.5 py-1 text-start">{intl.formatMessage({ id: 'commandLog.column.time', defaultMessage: 'Time' })}</th>
              <th className="px-1.5 py-1 text-start">{intl.formatMessage({ id: 'commandLog.column.command', defaultMessage: 'Command' })}</th>
              <th className="px-1.5 py-1 text-start">{intl.formatMessage({ id: 'commandLog.column.result', defaultMessage: 'Result' })}</th>
              <th className="px-1.5 py-1 text-start">{intl.formatMessage({ id: 'commandLog.column.duration', defaultMessage: 'Duration' })}</th>
            </tr>
          </thead>
          <tbody className="divide-y divide-border">
            {entries.map((entry) => (
              <tr key={entry.id} data-command={entry.command} className="align-top">
                <td className="px-1.5 py-1">{intl.formatTime(entry.startedAt, { hour: '2-digit', minute: '2-digit', second: '2-digit' })}</td>
                <td className="px-1.5 py-1">
                  <LtrData className="block font-mono [overflow-wrap:anywhere]">{entry.command}</LtrData>
                  {entry.argsSummary ? (
                    <LtrData className="block truncate text-text-muted" title={entry.argsSummary}>
                      {entry.argsSummary}
                    </LtrData>
                  ) : null}
                  {entry.errorSummary ? (
                    <span className="block truncate text-danger" title={entry.errorSummary}>
                      {entry.errorSummary}
                    </span>
                  ) : null}
                </td>
                <td className={`px-1.5 py-1 [overflow-wrap:anywhere] ${RESULT_TONE[entry.result]}`}>{entry.result}</td>
                <td className="px-1.5 py-1 [overflow-wrap:anywhere]">
                  <LtrData>{entry.durationMs === undefined ? '...' : `${entry.durationMs}ms`}</LtrData>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
