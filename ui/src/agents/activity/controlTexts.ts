// What the agent control panel says: status labels and tones, the runtime's own messages in the
// page's language, and the read-only tool reference.
import type { IntlShape, MessageDescriptor } from 'react-intl';
import { INITIAL_SERVER_MESSAGE, RUNTIME_UNAVAILABLE_PREFIX } from '../agentControlStore';
import type { SessionStatus } from '../agentRuntime';

export const STATUS_TONE: Record<SessionStatus, string> = {
  not_configured: 'text-risk-medium',
  read_only: 'text-accent',
  disabled: 'text-text-muted',
  running: 'text-branch',
  error: 'text-danger',
};

export function statusLabel(intl: IntlShape, status: SessionStatus): string {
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
export const READ_ONLY_TOOLS: Array<{ tool: MessageDescriptor; description: MessageDescriptor }> = [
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
