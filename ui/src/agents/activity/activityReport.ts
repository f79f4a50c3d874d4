// The agent activity report: counts from the audited events on this machine and the loaded
// history, and the shareable text built from them.
import type { AuditEvent } from '../agentRuntime';

export interface ActivityStats {
  toolCalls: number;
  blocked: number;
  approved: number;
  denied: number;
  checkpoints: number;
  totalCommits: number;
  aiCommits: number;
  aiPercent: number;
}

export function activityStats(
  events: readonly Pick<AuditEvent, 'eventType' | 'result' | 'approval' | 'checkpointId'>[],
  entries: readonly { isWip: boolean; isAiAuthored: boolean }[],
): ActivityStats {
  // One pass without copying: the loaded history may hold 100,000 entries.
  let totalCommits = 0;
  let aiCommits = 0;
  for (const entry of entries) {
    if (entry.isWip) continue;
    totalCommits++;
    if (entry.isAiAuthored) aiCommits++;
  }
  return {
    toolCalls: events.filter((event) => event.eventType === 'tool_call' && event.result === 'success').length,
    blocked: events.filter((event) => event.result === 'blocked' || event.eventType === 'write_block').length,
    approved: events.filter((event) => event.approval === 'approved').length,
    denied: events.filter((event) => event.approval === 'denied').length,
    checkpoints: new Set(events.map((event) => event.checkpointId).filter((id): id is string => typeof id === 'string' && id.length > 0)).size,
    totalCommits,
    aiCommits,
    aiPercent: totalCommits === 0 ? 0 : Math.round((aiCommits / totalCommits) * 100),
  };
}

export const PRODUCT_ADDRESS = 'https://ostrel.app';

export function shareableReport(stats: ActivityStats): string {
  return [
    'Ostrel · Agent activity on this machine',
    `- ${stats.toolCalls} audited agent tool calls (${stats.blocked} blocked at the boundary)`,
    `- ${stats.approved} write proposals approved, ${stats.denied} rejected — every one previewed by a human`,
    `- ${stats.checkpoints} restore points captured: approved changes stay reversible`,
    ...(stats.totalCommits > 0 ? [`- ${stats.aiCommits}/${stats.totalCommits} commits in the loaded history are machine-authored (${stats.aiPercent}%)`] : []),
    `${PRODUCT_ADDRESS} — AI can inspect. Ostrel keeps control.`,
  ].join('\n');
}

/** The attribute line of one audit event. */
export function auditAttributes(event: AuditEvent): string {
  const flag = (value: boolean) => (value ? 'yes' : 'no');
  return [
    event.eventType,
    event.repoScope,
    `risk ${event.risk}`,
    `approval ${event.approval}`,
    ...(event.durationMs !== undefined ? [`duration ${event.durationMs}ms`] : []),
    ...(event.argsFingerprint ? [`args ${event.argsFingerprint}`] : []),
    ...(event.readOnly !== undefined ? [`read-only ${flag(event.readOnly)}`] : []),
    ...(event.sidecarReadOnly !== undefined ? [`sidecar read-only ${flag(event.sidecarReadOnly)}`] : []),
    ...(event.sessionId ? [`session ${event.sessionId}`] : []),
    ...(event.diffMode ? [`diff ${event.diffMode}`] : []),
    ...(event.checkpointId ? [`checkpoint ${event.checkpointId}`] : []),
  ].join(' / ');
}
