// The agent control panel: the MCP sidecar's runtime state, observed sessions, approval policy, an
// activity report and the audit stream. It shows evidence; agents act only through proposals.
import { useEffect, useMemo, useState } from 'react';
import { useIntl, type IntlShape, type MessageDescriptor } from 'react-intl';
import { INITIAL_SERVER_MESSAGE, RUNTIME_UNAVAILABLE_PREFIX, useAgentControl } from '../agentControlStore';
import type { SessionStatus } from '../agentRuntime';
import { useHistory } from '../../session/history/historyStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import { LtrData } from '../../shared/DataText';
import { activityStats, auditAttributes, shareableReport } from './activityReport';

const POLL_MS = 5000;
const AUDIT_SHOWN = 8;

const STATUS_TONE: Record<SessionStatus, string> = {
  not_configured: 'text-risk-medium',
  read_only: 'text-accent',
  disabled: 'text-text-muted',
  running: 'text-branch',
  error: 'text-danger',
};

function statusLabel(intl: IntlShape, status: SessionStatus): string {
  switch (status) {
    case 'disabled':
      return intl.formatMessage({ id: 'agentControl.status.disabled', defaultMessage: 'disabled' });
    case 'error':
      return intl.formatMessage({ id: 'agentControl.status.error', defaultMessage: 'error' });
    case 'read_only':
      return intl.formatMessage({ id: 'agentControl.status.readOnly', defaultMessage: 'read only' });
    case 'running':
      return intl.formatMessage({ id: 'agentControl.status.running', defaultMessage: 'running' });
    default:
      return intl.formatMessage({ id: 'agentControl.status.notConfigured', defaultMessage: 'not configured' });
  }
}

// The runtime's own words for the sidecar's state, read in the page's language; any other text is
// shown as the application gave it.
const BUNDLED_MESSAGE =
  'MCP sidecar is bundled. Agents can inspect repositories and Quarn restore points freely; writes exist only as proposals that you approve inside Ostrel.';
const UNRESOLVED_PREFIX = 'MCP read-only contract is available, but the bundled sidecar binary could not be resolved yet: ';

export function serverMessageText(intl: IntlShape, message: string): string {
  if (message === INITIAL_SERVER_MESSAGE) {
    return intl.formatMessage({
      id: 'agentControl.message.bundledReadOnly',
      defaultMessage:
        'MCP sidecar is bundled in read-only mode. Agents can inspect repositories and Quarn restore points; write tools remain blocked by the app.',
    });
  }
  if (message === BUNDLED_MESSAGE) {
    return intl.formatMessage({
      id: 'agentControl.message.bundled',
      defaultMessage:
        'MCP sidecar is bundled. Agents can inspect repositories and Quarn restore points freely; writes exist only as proposals that you approve inside Ostrel.',
    });
  }
  if (message.startsWith(UNRESOLVED_PREFIX)) {
    return intl.formatMessage(
      {
        id: 'agentControl.message.unresolved',
        defaultMessage: 'MCP read-only contract is available, but the bundled sidecar binary could not be resolved yet: {error}',
      },
      { error: message.slice(UNRESOLVED_PREFIX.length) },
    );
  }
  if (message.startsWith(RUNTIME_UNAVAILABLE_PREFIX)) {
    return intl.formatMessage(
      { id: 'agentControl.message.unavailable', defaultMessage: 'MCP sidecar remains read-only. Runtime control unavailable: {error}' },
      { error: message.slice(RUNTIME_UNAVAILABLE_PREFIX.length) },
    );
  }
  return message;
}

// Tool names and their descriptions, in the sidecar's read-only tool order, then two model rows.
const READ_ONLY_TOOLS: Array<{ tool: MessageDescriptor; description: MessageDescriptor }> = [
  {
    tool: { defaultMessage: 'repo.brief' },
    description: {
      id: 'agentControl.tool.repo.brief',
      defaultMessage:
        'Read-only one-call situational brief: branch, ahead/behind, in-progress operation, working tree, stashes, submodule drift, recent commits and next-step hints.',
    },
  },
  {
    tool: { defaultMessage: 'fleet.radar' },
    description: {
      id: 'agentControl.tool.fleet.radar',
      defaultMessage: 'Read-only multi-repo attention stack from cached local signals; no fetch or mutation.',
    },
  },
  {
    tool: { defaultMessage: 'repo.status' },
    description: { id: 'agentControl.tool.repo.status', defaultMessage: 'Read-only sidecar snapshot of local, remote, submodule and conflict state.' },
  },
  {
    tool: { defaultMessage: 'repo.refs' },
    description: { id: 'agentControl.tool.repo.refs', defaultMessage: 'Read-only refs, remotes, tags, stashes and HEAD context.' },
  },
  {
    tool: { defaultMessage: 'repo.branchStack' },
    description: {
      id: 'agentControl.tool.repo.branchStack',
      defaultMessage: 'Read-only current/upstream/base/related branch stack context over real refs; no virtual branch writes.',
    },
  },
  {
    tool: { defaultMessage: 'repo.conflictPreflight' },
    description: {
      id: 'agentControl.tool.repo.conflictPreflight',
      defaultMessage: 'Read-only merge/rebase what-if via merge-tree: predicts conflicts without fetch or mutation.',
    },
  },
  {
    tool: { defaultMessage: 'repo.reflog' },
    description: {
      id: 'agentControl.tool.repo.reflog',
      defaultMessage: 'Read-only local movement timeline for explaining resets, rebases, checkouts and rescue options.',
    },
  },
  {
    tool: { defaultMessage: 'repo.history' },
    description: { id: 'agentControl.tool.repo.history', defaultMessage: 'Read-only commit list context for graph orientation and selected refs.' },
  },
  {
    tool: { defaultMessage: 'commit.details' },
    description: { id: 'agentControl.tool.commit.details', defaultMessage: 'Read-only commit metadata and changed-file context.' },
  },
  {
    tool: { defaultMessage: 'worktree.changes' },
    description: { id: 'agentControl.tool.worktree.changes', defaultMessage: 'Read-only staged, unstaged and untracked worktree summary.' },
  },
  {
    tool: { defaultMessage: 'worktree.list' },
    description: {
      id: 'agentControl.tool.worktree.list',
      defaultMessage: 'Read-only list of main and linked worktrees with branch, HEAD and locked/prunable flags.',
    },
  },
  {
    tool: { defaultMessage: 'submodule.status' },
    description: { id: 'agentControl.tool.submodule.status', defaultMessage: 'Read-only submodule state and dirtiness summary.' },
  },
  { tool: { defaultMessage: 'diff.text' }, description: { id: 'agentControl.tool.diff.text', defaultMessage: 'Standard text diff payload.' } },
  {
    tool: { defaultMessage: 'diff.semantic' },
    description: { id: 'agentControl.tool.diff.semantic', defaultMessage: 'Semantic diff payload or explicit text fallback metadata.' },
  },
  {
    tool: { defaultMessage: 'diff.semanticFallbacks' },
    description: { id: 'agentControl.tool.diff.semanticFallbacks', defaultMessage: 'Per-file semantic fallback metadata.' },
  },
  {
    tool: { defaultMessage: 'safety.timeline' },
    description: {
      id: 'agentControl.tool.safety.timeline',
      defaultMessage: 'Read-only Safety Timeline events from restore points, reflog and app safety signals.',
    },
  },
  {
    tool: { defaultMessage: 'safety.eventDetails' },
    description: {
      id: 'agentControl.tool.safety.eventDetails',
      defaultMessage: 'Read-only detail for one Safety Timeline event; recovery execution stays in Ostrel.',
    },
  },
  {
    tool: { defaultMessage: 'quarn.latestRestorePoint' },
    description: { id: 'agentControl.tool.quarn.latestRestorePoint', defaultMessage: 'Read-only latest restore point metadata; no undo or redo execution.' },
  },
  {
    tool: { defaultMessage: 'quarn.restorePoints' },
    description: {
      id: 'agentControl.tool.quarn.restorePoints',
      defaultMessage: 'Read-only recovery context; agents can inspect restore points but cannot execute undo or redo.',
    },
  },
  {
    tool: { defaultMessage: 'quarn.restorePointDetails' },
    description: { id: 'agentControl.tool.quarn.restorePointDetails', defaultMessage: 'Read-only restore point detail and safety metadata.' },
  },
  {
    tool: { id: 'agentControl.tool.blockedWrites.name', defaultMessage: 'blocked write attempts' },
    description: {
      id: 'agentControl.tool.blockedWrites',
      defaultMessage: 'Any non-whitelisted mutation request is rejected and recorded in the audit stream.',
    },
  },
  {
    tool: { id: 'agentControl.tool.auditFields.name', defaultMessage: 'audit stream fields' },
    description: {
      id: 'agentControl.tool.auditFields',
      defaultMessage:
        'Every sidecar tool call appears here with result, duration, approval state, args fingerprint and read-only state when runtime audit is available.',
    },
  },
];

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

export function AgentControlPanel() {
  const intl = useIntl();
  const { serverStatus, serverMessage, policy, sessions, auditEvents } = useAgentControl();
  const [checking, setChecking] = useState(false);

  useEffect(() => {
    const state = useAgentControl.getState();
    if (state.sessions.length === 0 && state.auditEvents.length === 0 && state.serverStatus !== 'running' && state.serverStatus !== 'not_configured') {
      // A failed read shows in the store's server status; it never rejects.
      void state.loadRuntime().catch(() => undefined);
    }
    const timer = setInterval(
      () =>
        void useAgentControl
          .getState()
          .loadRuntime()
          // A failed read shows in the store's server status; it never rejects.
          .catch(() => undefined),
      POLL_MS,
    );
    return () => clearInterval(timer);
  }, [sessions.length, auditEvents.length, serverStatus]);

  async function refresh() {
    setChecking(true);
    try {
      await useAgentControl.getState().loadRuntime();
    } catch {
      await useAgentControl
        .getState()
        .loadRuntime()
        // A failed read shows in the store's server status; it never rejects.
        .catch(() => undefined);
    } finally {
      setChecking(false);
    }
  }

  return (
    <div className="space-y-3" data-testid="agent-control">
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
          onClick={() => void refresh()}
        >
          {checking
            ? intl.formatMessage({ id: 'agentControl.refresh.checking', defaultMessage: 'Checking' })
            : intl.formatMessage({ id: 'agentControl.refresh', defaultMessage: 'Refresh audit' })}
        </button>
      </div>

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

      <AgentActivityReport />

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
    </div>
  );
}
