// The agent runtime's policy, sessions and audit events as the application describes them, read
// field by field. The three write guards are forced on whatever is stored or received: the page
// has no way to make the sidecar writable.

export interface AgentPolicy {
  readOnlyAutoRun: boolean;
  preferSemanticDiffs: boolean;
  writePreviewRequired: true;
  destructiveCheckpointRequired: true;
  credentialAccessBlocked: true;
}

export const SESSION_STATUSES = ['not_configured', 'read_only', 'disabled', 'running', 'error'] as const;
export type SessionStatus = (typeof SESSION_STATUSES)[number];

export interface AgentSession {
  id: string;
  agentName: string;
  repoScope: string;
  status: SessionStatus;
  sidecarResolved?: boolean;
  activeTool?: string;
  lastSeenAt?: number;
  error?: string;
}

export interface AuditEvent {
  id: string;
  tool: string;
  summary: string;
  timestamp: number;
  repoScope: string;
  risk: 'low' | 'medium' | 'high' | 'none';
  approval: 'pending' | 'approved' | 'denied' | 'not_required';
  result: 'success' | 'blocked' | 'error' | 'planned';
  eventType: 'lifecycle' | 'tool_call' | 'policy' | 'write_block';
  sessionId?: string;
  durationMs?: number;
  argsFingerprint?: string;
  readOnly?: boolean;
  sidecarReadOnly?: boolean;
  diffMode?: 'text' | 'semantic' | 'semantic_fallback';
  checkpointId?: string;
}

export interface RuntimeSnapshot {
  serverStatus?: SessionStatus;
  serverMessage?: string;
  policy?: AgentPolicy;
  sessions?: AgentSession[];
  auditEvents?: AuditEvent[];
}

export const MAX_AUDIT_EVENTS = 100;

export function withForcedGuards(policy: Partial<Record<keyof AgentPolicy, unknown>> | null | undefined, base?: AgentPolicy): AgentPolicy {
  const flag = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);
  return {
    readOnlyAutoRun: flag(policy?.readOnlyAutoRun, base?.readOnlyAutoRun ?? true),
    preferSemanticDiffs: flag(policy?.preferSemanticDiffs, base?.preferSemanticDiffs ?? true),
    writePreviewRequired: true,
    destructiveCheckpointRequired: true,
    credentialAccessBlocked: true,
  };
}

/** A field under its camel-case name, else its snake-case name. */
function field(record: Record<string, unknown>, name: string): unknown {
  if (record[name] !== undefined) return record[name];
  return record[name.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`)];
}

const textOf = (value: unknown) => (typeof value === 'string' ? value : undefined);
const numberOf = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T => (allowed.includes(value as T) ? (value as T) : fallback);

export function readSession(raw: unknown): AgentSession | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  const id = textOf(field(record, 'id'));
  const agentName = textOf(field(record, 'agentName'));
  const repoScope = textOf(field(record, 'repoScope'));
  const status = field(record, 'status');
  if (id === undefined || agentName === undefined || repoScope === undefined || !SESSION_STATUSES.includes(status as SessionStatus)) {
    return undefined;
  }
  const session: AgentSession = { id, agentName, repoScope, status: status as SessionStatus };
  const resolved = field(record, 'sidecarResolved');
  if (typeof resolved === 'boolean') session.sidecarResolved = resolved;
  const activeTool = textOf(field(record, 'activeTool'));
  if (activeTool !== undefined) session.activeTool = activeTool;
  const lastSeenAt = numberOf(field(record, 'lastSeenAt'));
  if (lastSeenAt !== undefined) session.lastSeenAt = lastSeenAt;
  const error = textOf(field(record, 'error'));
  if (error !== undefined) session.error = error;
  return session;
}

export function readAuditEvent(raw: unknown, now: () => number = Date.now): AuditEvent | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  const id = textOf(field(record, 'id'));
  const tool = textOf(field(record, 'tool'));
  const summary = textOf(field(record, 'summary'));
  if (id === undefined || tool === undefined || summary === undefined) return undefined;
  const event: AuditEvent = {
    id,
    tool,
    summary,
    timestamp: numberOf(field(record, 'timestamp')) ?? now(),
    repoScope: textOf(field(record, 'repoScope')) ?? 'unknown',
    risk: oneOf(field(record, 'risk'), ['low', 'medium', 'high', 'none'] as const, 'none'),
    approval: oneOf(field(record, 'approval'), ['pending', 'approved', 'denied', 'not_required'] as const, 'not_required'),
    result: oneOf(field(record, 'result'), ['success', 'blocked', 'error', 'planned'] as const, 'planned'),
    eventType: oneOf(field(record, 'eventType'), ['lifecycle', 'tool_call', 'policy', 'write_block'] as const, 'tool_call'),
  };
  for (const name of ['sessionId', 'argsFingerprint', 'checkpointId'] as const) {
    const value = textOf(field(record, name));
    if (value !== undefined) event[name] = value;
  }
  const durationMs = numberOf(field(record, 'durationMs'));
  if (durationMs !== undefined) event.durationMs = durationMs;
  for (const name of ['readOnly', 'sidecarReadOnly'] as const) {
    const value = field(record, name);
    if (typeof value === 'boolean') event[name] = value;
  }
  const diffMode = field(record, 'diffMode');
  if (diffMode === 'text' || diffMode === 'semantic' || diffMode === 'semantic_fallback') event.diffMode = diffMode;
  return event;
}

export function readSnapshot(raw: unknown, base: AgentPolicy): RuntimeSnapshot {
  if (typeof raw !== 'object' || raw === null) return {};
  const record = raw as Record<string, unknown>;
  const snapshot: RuntimeSnapshot = {};
  const status = field(record, 'serverStatus');
  if (SESSION_STATUSES.includes(status as SessionStatus)) snapshot.serverStatus = status as SessionStatus;
  const message = textOf(field(record, 'serverMessage'));
  if (message !== undefined) snapshot.serverMessage = message;
  const policy = field(record, 'policy');
  if (typeof policy === 'object' && policy !== null) snapshot.policy = withForcedGuards(policy as Record<string, unknown>, base);
  const sessions = field(record, 'sessions');
  if (Array.isArray(sessions)) snapshot.sessions = sessions.map(readSession).filter((entry): entry is AgentSession => !!entry);
  const events = field(record, 'auditEvents');
  if (Array.isArray(events)) snapshot.auditEvents = events.map((entry) => readAuditEvent(entry)).filter((entry): entry is AuditEvent => !!entry);
  return snapshot;
}

/** Incoming events replace existing ones of the same id; newest first; at most 100 kept. */
export function mergeAuditEvents(existing: AuditEvent[], incoming: AuditEvent[]): AuditEvent[] {
  const byId = new Map(existing.map((event) => [event.id, event]));
  for (const event of incoming) byId.set(event.id, event);
  return [...byId.values()].sort((a, b) => b.timestamp - a.timestamp).slice(0, MAX_AUDIT_EVENTS);
}
