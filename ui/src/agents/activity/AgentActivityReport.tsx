// The activity report: counts from the audited events and the loaded history, with a copy to share.
import { useMemo } from 'react';
import { useIntl } from 'react-intl';
import { useAgentControl } from '../agentControlStore';
import { useHistory } from '../../session/history/historyStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import { LtrData } from '../../shared/DataText';
import { activityStats, shareableReport } from './activityReport';

/** The activity report: counts from the audited events and the loaded history, and a copy of them to share. */
export function AgentActivityReport() {
  const intl = useIntl();
  const auditEvents = useAgentControl((state) => state.auditEvents);
  const entries = useHistory((state) => state.entries);
  // Over a long loaded history the counts are costly: only new events or new history recompute
  // them, not a poll or a click elsewhere in the panel.
  const stats = useMemo(() => activityStats(auditEvents, entries), [auditEvents, entries]);

  async function copyReport() {
    try {
      await navigator.clipboard.writeText(shareableReport(stats));
      useToastStore
        .getState()
        .show(
          intl.formatMessage({ id: 'agentControl.report.copied', defaultMessage: 'Agent activity report copied — ready to paste anywhere.' }),
          'success',
          4000,
        );
    } catch (error) {
      useToastStore
        .getState()
        .show(
          intl.formatMessage(
            { id: 'agentControl.report.copyFailed', defaultMessage: 'Could not copy the report: {error}' },
            { error: cleanErrorMessage(error) },
          ),
          'error',
          5000,
        );
    }
  }

  const tile = (id: string, label: string, value: string) => (
    <div key={id} data-tile={id} className="rounded-lg border border-border px-2.5 py-1.5">
      <div className="text-[11px] text-text-muted">{label}</div>
      <LtrData className="text-lg font-bold">{value}</LtrData>
    </div>
  );

  if (auditEvents.length === 0 && stats.aiCommits === 0) return null;
  return (
    <section className="rounded-lg border border-border p-2.5" data-testid="agent-report">
      <div className="flex items-center gap-2">
        <h4 className="flex-1 text-sm font-semibold">{intl.formatMessage({ id: 'agentControl.report.title', defaultMessage: 'Agent activity report' })}</h4>
        <button type="button" className="rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover" onClick={() => void copyReport()}>
          {intl.formatMessage({ id: 'agentControl.report.copy', defaultMessage: 'Copy shareable report' })}
        </button>
      </div>
      <p className="text-xs text-text-muted">
        {intl.formatMessage({
          id: 'agentControl.report.description',
          defaultMessage:
            'A shareable summary built from the audited events on this machine and the loaded history. Numbers come from local data only — nothing is sent anywhere.',
        })}
      </p>
      <div className="mt-1 grid grid-cols-2 gap-1.5 sm:grid-cols-3">
        {tile(
          'toolCalls',
          intl.formatMessage({ id: 'agentControl.report.tile.toolCalls', defaultMessage: 'Audited agent tool calls' }),
          String(stats.toolCalls),
        )}
        {tile('blocked', intl.formatMessage({ id: 'agentControl.report.tile.blocked', defaultMessage: 'Blocked at the boundary' }), String(stats.blocked))}
        {tile('approved', intl.formatMessage({ id: 'agentControl.report.tile.approved', defaultMessage: 'Write proposals approved' }), String(stats.approved))}
        {tile('denied', intl.formatMessage({ id: 'agentControl.report.tile.denied', defaultMessage: 'Proposals rejected' }), String(stats.denied))}
        {tile(
          'checkpoints',
          intl.formatMessage({ id: 'agentControl.report.tile.checkpoints', defaultMessage: 'Restore points captured' }),
          String(stats.checkpoints),
        )}
        {tile(
          'ai',
          intl.formatMessage({ id: 'agentControl.report.tile.aiCommits', defaultMessage: 'Machine-authored commits in the loaded history' }),
          stats.totalCommits > 0 ? `${stats.aiCommits}/${stats.totalCommits} (${stats.aiPercent}%)` : '0',
        )}
      </div>
      {auditEvents.length > 0 ? (
        <p className="mt-1 text-xs text-text-muted">
          {intl.formatMessage(
            { id: 'agentControl.report.scope', defaultMessage: 'Based on the {eventCount} most recent audited events available locally.' },
            { eventCount: auditEvents.length },
          )}
        </p>
      ) : null}
    </section>
  );
}
