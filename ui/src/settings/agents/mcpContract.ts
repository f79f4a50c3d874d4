// What the MCP sidecar offers agents, as the Agents section documents it: the tools by tier and
// the configuration block to paste into an agent host by hand.

export const MCP_READ_ONLY_TOOLS = [
  'repo.brief',
  'fleet.radar',
  'repo.status',
  'repo.refs',
  'repo.branchStack',
  'repo.conflictPreflight',
  'repo.reflog',
  'repo.history',
  'commit.details',
  'worktree.changes',
  'worktree.list',
  'submodule.status',
  'diff.text',
  'diff.semantic',
  'diff.semanticFallbacks',
  'safety.timeline',
  'safety.eventDetails',
  'quarn.latestRestorePoint',
  'quarn.restorePoints',
  'quarn.restorePointDetails',
] as const;

export const MCP_PROPOSAL_TOOLS = [
  'operation.preview.merge',
  'operation.preview.rebase',
  'operation.preview.discard',
  'operation.preview.reset',
  'operation.preview.patch',
  'operation.preview.plan',
] as const;

export type ToolTier = 'free' | 'hybrid' | 'ostrel' | 'proposal' | 'blocked';

export const MCP_TOOL_GROUPS: ReadonlyArray<{
  key: string;
  title: { id: string; defaultMessage: string };
  status: { id: string; defaultMessage: string };
  items: readonly string[];
  tier: ToolTier;
}> = [
  {
    key: 'brief',
    title: { id: 'settings.agentMcp.group.brief.title', defaultMessage: 'One-call situational brief' },
    status: { id: 'settings.agentMcp.group.brief.status', defaultMessage: 'Recommended first call' },
    items: ['repo.brief'],
    tier: 'free',
  },
  {
    key: 'fleet',
    title: { id: 'settings.agentMcp.group.fleet.title', defaultMessage: 'Fleet attention radar' },
    status: { id: 'settings.agentMcp.group.fleet.status', defaultMessage: 'Multi-repo read-only' },
    items: ['fleet.radar', 'repo.conflictPreflight'],
    tier: 'hybrid',
  },
  {
    key: 'git',
    title: { id: 'settings.agentMcp.group.git.title', defaultMessage: 'Read-only Git context' },
    status: { id: 'settings.agentMcp.group.git.status', defaultMessage: 'Read-only available' },
    items: [
      'repo.status',
      'repo.refs',
      'repo.branchStack',
      'repo.reflog',
      'repo.history',
      'commit.details',
      'worktree.changes',
      'worktree.list',
      'submodule.status',
    ],
    tier: 'free',
  },
  {
    key: 'diff',
    title: { id: 'settings.agentMcp.group.diff.title', defaultMessage: 'Diff intelligence' },
    status: { id: 'settings.agentMcp.group.diff.status', defaultMessage: 'Reuse existing engine' },
    items: ['diff.text', 'diff.semantic', 'diff.semanticFallbacks'],
    tier: 'hybrid',
  },
  {
    key: 'safety',
    title: { id: 'settings.agentMcp.group.safety.title', defaultMessage: 'Safety timeline inspection' },
    status: { id: 'settings.agentMcp.group.recovery.status', defaultMessage: 'Read-only recovery context' },
    items: ['safety.timeline', 'safety.eventDetails'],
    tier: 'ostrel',
  },
  {
    key: 'restore',
    title: { id: 'settings.agentMcp.group.restore.title', defaultMessage: 'Quarn restore point inspection' },
    status: { id: 'settings.agentMcp.group.recovery.status', defaultMessage: 'Read-only recovery context' },
    items: ['quarn.latestRestorePoint', 'quarn.restorePoints', 'quarn.restorePointDetails'],
    tier: 'ostrel',
  },
  {
    key: 'proposals',
    title: { id: 'settings.agentMcp.group.proposals.title', defaultMessage: 'Write proposals (UI handshake)' },
    status: { id: 'settings.agentMcp.group.proposals.status', defaultMessage: 'Propose-only · you approve in Ostrel' },
    items: MCP_PROPOSAL_TOOLS,
    tier: 'proposal',
  },
  // Examples of refused actions, not tool names.
  {
    key: 'blocked',
    title: { id: 'settings.agentMcp.group.blocked.title', defaultMessage: 'Blocked write boundary' },
    status: { id: 'settings.agentMcp.group.blocked.status', defaultMessage: 'Not exposed as tools' },
    items: ['checkout', 'direct reset/rebase/discard', 'push', 'credential changes', 'Quarn undo/redo'],
    tier: 'blocked',
  },
];

export const MCP_CONFIG_TEMPLATE = JSON.stringify(
  {
    mcpServers: {
      ostrel: {
        command: '<absolute path to ostrel-mcp-sidecar bundled with Ostrel>',
        env: {
          OSTREL_GATEWAY_ADDR: '<auto-filled from running app, e.g. 127.0.0.1:14660>',
          OSTREL_MCP_HANDSHAKE_ADDR: '<auto-filled from running app; enables write proposals with in-app approval>',
          OSTREL_MCP_AUDIT_LOG: '<optional path to a JSONL audit file>',
        },
      },
    },
  },
  null,
  2,
);

export const FREE_SHELL_TEST_RESULT = 'Free-shell mode active. Configure OSTREL_GATEWAY_ADDR to unlock Ostrel-powered tools.';

export const MCP_GUIDE_ADDRESS = 'https://ostrel.app/guides/mcp';

export interface AgentHost {
  id: string;
  name: string;
  config_path: string;
  installed: boolean;
  connected: boolean;
}

export type HostChipState = 'connected' | 'connect' | 'not-detected';

export function hostChipState(host: Pick<AgentHost, 'installed' | 'connected'>): HostChipState {
  if (host.connected) return 'connected';
  if (host.installed) return 'connect';
  return 'not-detected';
}

/** Only well-formed hosts are shown; a reply that is not a list means none. */
export function readHosts(reply: unknown): AgentHost[] {
  if (!Array.isArray(reply)) return [];
  return reply
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null && typeof entry.id === 'string')
    .map((entry) => ({
      id: entry.id as string,
      name: typeof entry.name === 'string' ? entry.name : (entry.id as string),
      config_path: typeof entry.config_path === 'string' ? entry.config_path : '',
      installed: entry.installed === true,
      connected: entry.connected === true,
    }));
}

export type RuntimeStatusKind = 'free-shell' | 'ready' | 'running' | 'disabled' | 'error' | 'unknown';

/** The indicator for a runtime status; "not_configured" (or no runtime at all) is free-shell mode. */
export function runtimeStatusKind(serverStatus: string | undefined): RuntimeStatusKind {
  switch (serverStatus) {
    case undefined:
    case 'not_configured':
      return 'free-shell';
    case 'read_only':
      return 'ready';
    case 'running':
      return 'running';
    case 'disabled':
      return 'disabled';
    case 'error':
      return 'error';
    default:
      return 'unknown';
  }
}
