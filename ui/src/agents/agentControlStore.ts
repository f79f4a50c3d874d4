// What the agent runtime looks like, as the application reports it (read-only), the agent policy
// kept in web storage, and an audit trail of what the user asked of the runtime.
import { create } from 'zustand';
import { sendCommand } from '../bridge/commands';
import { errorText } from '../shared/recovery/handled';
import { readStored, writeStored } from '../shared/storage';
import {
  MAX_AUDIT_EVENTS,
  mergeAuditEvents,
  readSnapshot,
  withForcedGuards,
  type AgentPolicy,
  type AgentSession,
  type AuditEvent,
  type RuntimeSnapshot,
  type SessionStatus,
} from './agentRuntime';

export const AGENT_POLICY_STORAGE_KEY = 'ostrel.agentControl.policy';
export const INITIAL_SERVER_MESSAGE =
  'MCP sidecar is bundled in read-only mode. Agents can inspect repositories and Quarn restore points; write tools remain blocked by the app.';

export const RUNTIME_UNAVAILABLE_PREFIX = 'MCP sidecar remains read-only. Runtime control unavailable: ';

export interface AgentControlState {
  serverStatus: SessionStatus;
  serverMessage: string;
  policy: AgentPolicy;
  sessions: AgentSession[];
  auditEvents: AuditEvent[];
  loadRuntime(): Promise<void>;
  setPolicy(partial: Partial<AgentPolicy>): void;
  hydrateRuntime(snapshot: unknown): RuntimeSnapshot;
  startServer(): Promise<void>;
  stopServer(): Promise<void>;
  restartServer(): Promise<void>;
  recordAuditEvent(event: Partial<AuditEvent> & Pick<AuditEvent, 'tool' | 'summary'>): AuditEvent;
  clearAuditEvents(): void;
}

export function readStoredAgentPolicy(): AgentPolicy {
  const text = readStored(AGENT_POLICY_STORAGE_KEY);
  if (!text) return withForcedGuards(undefined);
  try {
    const parsed: unknown = JSON.parse(text);
    return withForcedGuards(typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : undefined);
  } catch {
    return withForcedGuards(undefined);
  }
}

const sameValue = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// The application keeps no agent policy: its runtime replies carry the defaults, which would turn
// the user's stored switches back on at every poll. Only the reply to the page's own policy
// change speaks for the policy.
function withoutPolicy(reply: unknown): unknown {
  if (typeof reply !== 'object' || reply === null || Array.isArray(reply)) return reply;
  const { policy: _policy, ...rest } = reply as Record<string, unknown>;
  return rest;
}

function newEventId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `agent-audit-${Date.now()}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`;
}

export const useAgentControl = create<AgentControlState>()((set, get) => {
  async function lifecycle(command: 'rpc_agent_mcp_start' | 'rpc_agent_mcp_stop' | 'rpc_agent_mcp_restart', word: string): Promise<void> {
    const planned = get().serverStatus !== 'running';
    if (planned) {
      get().recordAuditEvent({
        tool: command,
        repoScope: 'local-runtime',
        risk: 'none',
        approval: 'pending',
        result: 'planned',
        eventType: 'lifecycle',
        summary: `Planned ${word} against the MCP control plane; the bundled MCP sidecar remains read-only.`,
      });
    }
    const blocked = () =>
      get().recordAuditEvent({
        tool: command,
        repoScope: 'local-runtime',
        risk: 'none',
        approval: 'denied',
        result: 'blocked',
        eventType: 'write_block',
        summary: `Did not start writable MCP tools for ${word}; the bundled MCP sidecar remains read-only.`,
      });
    let reply: unknown;
    try {
      reply = await sendCommand(command);
    } catch (error) {
      if (planned) blocked();
      throw error;
    }
    const snapshot = get().hydrateRuntime(withoutPolicy(reply));
    const status = snapshot.serverStatus ?? get().serverStatus;
    if (planned && (snapshot.auditEvents?.length ?? 0) === 0 && status !== 'running') blocked();
  }

  return {
    serverStatus: 'read_only',
    serverMessage: INITIAL_SERVER_MESSAGE,
    policy: readStoredAgentPolicy(),
    sessions: [],
    auditEvents: [],

    async loadRuntime() {
      try {
        get().hydrateRuntime(withoutPolicy(await sendCommand('rpc_agent_mcp_get_runtime')));
      } catch (error) {
        set({
          serverStatus: 'read_only',
          serverMessage: `${RUNTIME_UNAVAILABLE_PREFIX}${errorText(error)}`,
          sessions: [],
        });
      }
    },

    setPolicy(partial) {
      const policy = withForcedGuards({ ...get().policy, ...partial });
      set({ policy });
      writeStored(AGENT_POLICY_STORAGE_KEY, JSON.stringify(policy));
      sendCommand('rpc_agent_mcp_set_policy', { policy }).then(
        (reply) => get().hydrateRuntime(reply),
        () => undefined,
      );
    },

    hydrateRuntime(raw) {
      const snapshot = readSnapshot(raw, get().policy);
      const state = get();
      // The runtime is polled every few seconds; a reply that repeats what is shown keeps the
      // same values, so nothing that reads them renders or recomputes.
      const changes: Partial<AgentControlState> = {};
      if (snapshot.serverStatus !== undefined && snapshot.serverStatus !== state.serverStatus) changes.serverStatus = snapshot.serverStatus;
      if (snapshot.serverMessage !== undefined && snapshot.serverMessage !== state.serverMessage) changes.serverMessage = snapshot.serverMessage;
      if (snapshot.policy !== undefined && !sameValue(snapshot.policy, state.policy)) changes.policy = snapshot.policy;
      if (snapshot.sessions !== undefined && !sameValue(snapshot.sessions, state.sessions)) changes.sessions = snapshot.sessions;
      if (snapshot.auditEvents !== undefined) {
        const merged = mergeAuditEvents(state.auditEvents, snapshot.auditEvents);
        if (!sameValue(merged, state.auditEvents)) changes.auditEvents = merged;
      }
      if (Object.keys(changes).length > 0) set(changes);
      return snapshot;
    },

    startServer: () => lifecycle('rpc_agent_mcp_start', 'start'),
    stopServer: () => lifecycle('rpc_agent_mcp_stop', 'stop'),
    restartServer: () => lifecycle('rpc_agent_mcp_restart', 'restart'),

    recordAuditEvent(partial) {
      const event: AuditEvent = {
        repoScope: 'unknown',
        risk: 'none',
        approval: 'not_required',
        result: 'planned',
        eventType: 'tool_call',
        ...partial,
        id: newEventId(),
        timestamp: Date.now(),
      };
      set((state) => ({ auditEvents: [event, ...state.auditEvents].slice(0, MAX_AUDIT_EVENTS) }));
      return event;
    },

    clearAuditEvents() {
      set({ auditEvents: [] });
    },
  };
});
