// The agent control panel's sections: the runtime state with its refresh, the observed sessions,
// the approval policy and the audit stream (or, before any event, the read-only tool reference).
import { useIntl } from 'react-intl';
import { useAgentControl } from '../agentControlStore';
import { LtrData } from '../../shared/DataText';
import { auditAttributes } from './activityReport';
import { READ_ONLY_TOOLS, serverMessageText, STATUS_TONE, statusLabel } from './controlTexts';

const AUDIT_SHOWN = 8;

export function ControlHeader({ checking, onRefresh }: { checking: boolean; onRefresh(): void }) {
  const intl = useIntl();
  const serverStatus = useAgentControl((state) => state.serverStatus);
  const serverMessage = useAgentControl((state) => state.serverMessage);
  return (
    <div className="flex flex-wrap items-start gap-2">
      <div className="min-w-0 flex-1">
        <span className="rounded-full border border-accent/40 px-2 text-[10px] font-semibold text-accent uppercase">
          {intl.formatMessage({ id: 'agentControl.header.badge', defaultMessage: 'Operations audit' })}
        </span>
        <h3 className="font-semibold">{intl.formatMessage({ id: 'agentControl.header.title', defaultMessage: 'Agent/MCP Audit' })}</h3>
        <p className="text-xs text-text-muted">
          {intl.formatMessage({
            id: 'agentControl.header.description',
            defaultMessage:
              'This panel reports the MCP sidecar contract and audit trail. Agents inspect repositories freely (status, history, semantic diffs, conflict preflight) and can only change anything by proposing an operation that you preview and approve in Ostrel. Settings owns policy; Operations shows runtime evidence, proposals and the audit stream. Quarn restore point inspection is read-only here; undo and redo stay behind app approval.',
          })}
        </p>
        <p className="mt-1 text-sm">
          <span className={`font-semibold ${STATUS_TONE[serverStatus]}`} data-testid="agent-status">
            {intl.formatMessage(
              { id: 'agentControl.header.state', defaultMessage: '{status}: {message}' },
              { status: statusLabel(intl, serverStatus), message: serverMessageText(intl, serverMessage) },
            )}
          </span>
        </p>
      </div>
      <button
        type="button"
        className="rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50"
        disabled={checking}
        onClick={onRefresh}
      >
        {checking
          ? intl.formatMessage({ id: 'agentControl.refresh.checking', defaultMessage: 'Checking' })
          : intl.formatMessage({ id: 'agentControl.refresh', defaultMessage: 'Refresh audit' })}
      </button>
    </div>
  );
}

export function SessionsSection() {
  const intl = useIntl();
  const sessions = useAgentControl((state) => state.sessions);
  return (
    <section className="rounded-lg border border-border p-2.5">
      <div className="flex items-center gap-2">
        <h4 className="flex-1 text-sm font-semibold">{intl.formatMessage({ id: 'agentControl.sessions.title', defaultMessage: 'Observed MCP sessions' })}</h4>
        <span className="rounded-full bg-surface-muted px-2 text-xs">
          {sessions.length === 0
            ? intl.formatMessage({ id: 'agentControl.sessions.planned', defaultMessage: 'Planned' })
            : intl.formatMessage(
                { id: 'agentControl.sessions.count', defaultMessage: '{count, plural, one {# session} other {# sessions}}' },
                { count: sessions.length },
              )}
        </span>
      </div>
      <p className="text-xs text-text-muted">
        {intl.formatMessage({
          id: 'agentControl.sessions.description',
          defaultMessage: 'Runtime sessions are read-only observations scoped to a repository; write execution remains outside MCP.',
        })}
      </p>
      {sessions.length === 0 ? (
        <p className="mt-1 text-xs text-text-muted">
          {intl.formatMessage({
            id: 'agentControl.sessions.empty',
            defaultMessage:
              'No MCP sidecar session is visible yet. When the desktop runtime reports the bundled sidecar, this panel shows its agent name, repo scope, active read tool, approval state and recent failures.',
          })}
        </p>
      ) : (
        <ul className="mt-1 divide-y divide-border text-sm">
          {sessions.map((session) => (
            <li key={session.id} className="py-1">
              <bdi className="font-medium">{session.agentName}</bdi> <LtrData className="text-xs text-text-muted">{session.repoScope}</LtrData>{' '}
              <span className={`text-xs ${STATUS_TONE[session.status]}`}>{statusLabel(intl, session.status)}</span>{' '}
              {session.activeTool ? (
                <LtrData className="text-xs">{session.activeTool}</LtrData>
              ) : (
                <span className="text-xs">{intl.formatMessage({ id: 'agentControl.session.idle', defaultMessage: 'idle' })}</span>
              )}
              <span className="block text-xs text-text-muted">
                {session.sidecarResolved === undefined
                  ? intl.formatMessage({ id: 'agentControl.session.resolutionUnknown', defaultMessage: 'Packaged sidecar resolution unknown' })
                  : session.sidecarResolved
                    ? intl.formatMessage({ id: 'agentControl.session.resolved', defaultMessage: 'Packaged sidecar resolved' })
                    : intl.formatMessage({ id: 'agentControl.session.notResolved', defaultMessage: 'Packaged sidecar not resolved' })}
              </span>
              {session.error ? <span className="block text-xs text-danger">{session.error}</span> : null}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function ApprovalPolicySection() {
  const intl = useIntl();
  const policy = useAgentControl((state) => state.policy);
  return (
    <section className="rounded-lg border border-border p-2.5 text-sm" data-testid="agent-policy">
      <h4 className="font-semibold">{intl.formatMessage({ id: 'agentControl.policy.title', defaultMessage: 'Approval policy' })}</h4>
      <p className="text-xs text-text-muted">
        {intl.formatMessage({
          id: 'agentControl.policy.description',
          defaultMessage:
            'Read-only sidecar tools can run automatically with audit. Write tools must use the same recovery and confirmation flows as human actions.',
        })}
      </p>
      <div className="mt-1 grid gap-1 sm:grid-cols-2">
        <label className="flex items-center gap-2">
          <input
            type="checkbox"
            role="switch"
            checked={policy.readOnlyAutoRun}
            onChange={() => useAgentControl.getState().setPolicy({ readOnlyAutoRun: !policy.readOnlyAutoRun })}
            data-testid="agent-policy-read"
          />
          {policy.readOnlyAutoRun
            ? intl.formatMessage({ id: 'agentControl.policy.readAuto', defaultMessage: 'Read: Allowed with audit' })
            : intl.formatMessage({ id: 'agentControl.policy.readManual', defaultMessage: 'Read: Manual approval' })}
        </label>
        <label className="flex items-center gap-2">
          <input
            type="checkbox"
            role="switch"
            checked={policy.preferSemanticDiffs}
            onChange={() => useAgentControl.getState().setPolicy({ preferSemanticDiffs: !policy.preferSemanticDiffs })}
          />
          {policy.preferSemanticDiffs
            ? intl.formatMessage({ id: 'agentControl.policy.semanticPreferred', defaultMessage: 'Semantic diffs: Preferred' })
            : intl.formatMessage({ id: 'agentControl.policy.textFirst', defaultMessage: 'Semantic diffs: Text first' })}
        </label>
        {[
          intl.formatMessage({ id: 'agentControl.policy.write', defaultMessage: 'Write: Preview required' }),
          intl.formatMessage({ id: 'agentControl.policy.undoRedo', defaultMessage: 'Quarn undo/redo: App approval only' }),
          intl.formatMessage({ id: 'agentControl.policy.destructive', defaultMessage: 'Destructive: Checkpoint + approval' }),
          intl.formatMessage({ id: 'agentControl.policy.credentials', defaultMessage: 'Credentials: Blocked from MCP' }),
        ].map((line) => (
          <p key={line} className="text-xs">
            {line}
          </p>
        ))}
      </div>
    </section>
  );
}

export function AuditSection() {
  const intl = useIntl();
  const auditEvents = useAgentControl((state) => state.auditEvents);
  return (
    <section className="rounded-lg border border-border p-2.5" data-testid="agent-audit">
      <div className="flex items-center gap-2">
        <h4 className="flex-1 text-sm font-semibold">{intl.formatMessage({ id: 'agentControl.audit.title', defaultMessage: 'Audit stream model' })}</h4>
        {auditEvents.length > 0 ? (
          <button
            type="button"
            className="rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover"
            onClick={() => useAgentControl.getState().clearAuditEvents()}
          >
            {intl.formatMessage({ id: 'agentControl.audit.clear', defaultMessage: 'Clear audit' })}
          </button>
        ) : null}
      </div>
      {auditEvents.length === 0 ? (
        <ul className="mt-1 space-y-0.5 text-xs" data-testid="agent-tool-reference">
          {READ_ONLY_TOOLS.map(({ tool, description }) => (
            <li key={String(tool.defaultMessage)}>
              {intl.formatMessage(
                { id: 'agentControl.tool.row', defaultMessage: '{tool} — {description}' },
                { tool: tool.id ? intl.formatMessage(tool) : String(tool.defaultMessage), description: intl.formatMessage(description) },
              )}
            </li>
          ))}
        </ul>
      ) : (
        <ul className="mt-1 divide-y divide-border text-sm">
          {auditEvents.slice(0, AUDIT_SHOWN).map((event) => (
            <li key={event.id} data-audit={event.id} className="py-1">
              <LtrData className="font-mono text-xs">{event.tool}</LtrData> <bdi>{event.summary}</bdi>{' '}
              <span
                className={`rounded-full px-1.5 text-[10px] ${event.result === 'blocked' || event.result === 'error' ? 'bg-danger/10 text-danger' : 'bg-branch-bg text-branch'}`}
              >
                {event.result}
              </span>
              <LtrData className="block text-[11px] text-text-muted">{auditAttributes(event)}</LtrData>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
