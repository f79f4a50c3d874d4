import { describe, expect, it } from 'vitest';
import type { AuditEvent } from '../../src/agents/agentRuntime';
import { activityStats, auditAttributes, shareableReport } from '../../src/agents/activity/activityReport';

const event = (patch: Partial<AuditEvent>): AuditEvent => ({
  id: Math.random().toString(16),
  tool: 'repo.status',
  summary: 's',
  timestamp: 1,
  repoScope: '/r',
  risk: 'low',
  approval: 'not_required',
  result: 'success',
  eventType: 'tool_call',
  ...patch,
});

const commits = (ai: number, plain: number) => [
  { isWip: true, isAiAuthored: true },
  ...Array.from({ length: ai }, () => ({ isWip: false, isAiAuthored: true })),
  ...Array.from({ length: plain }, () => ({ isWip: false, isAiAuthored: false })),
];

describe('agent activity statistics', () => {
  it('counts a blocked tool call as blocked only, distinct checkpoints once, and 3 of 7 as 43 %', () => {
    const stats = activityStats(
      [
        event({}),
        event({ result: 'blocked' }),
        event({ eventType: 'write_block', result: 'error' }),
        event({ eventType: 'policy', approval: 'approved', checkpointId: 'cp1' }),
        event({ eventType: 'policy', approval: 'approved', checkpointId: 'cp1' }),
        event({ eventType: 'policy', approval: 'denied', checkpointId: '' }),
        event({ eventType: 'lifecycle', checkpointId: 'cp2' }),
      ],
      commits(3, 4),
    );
    expect(stats).toEqual({ toolCalls: 1, blocked: 2, approved: 2, denied: 1, checkpoints: 2, totalCommits: 7, aiCommits: 3, aiPercent: 43 });
  });

  it('writes the report, with the commit line only when commits are loaded', () => {
    const without = shareableReport(activityStats([event({})], []));
    expect(without.split('\n')).toHaveLength(5);
    expect(without).not.toContain('machine-authored');
    const withCommits = shareableReport(activityStats([], commits(1, 1))).split('\n');
    expect(withCommits[4]).toBe('- 1/2 commits in the loaded history are machine-authored (50%)');
    expect(withCommits[0]).toBe('Ostrel · Agent activity on this machine');
    expect(withCommits[5]).toMatch(/ — AI can inspect\. Ostrel keeps control\.$/);
  });

  it('joins only the attributes an event has', () => {
    expect(auditAttributes(event({ durationMs: 12, readOnly: false, sidecarReadOnly: true, diffMode: 'semantic' }))).toBe(
      'tool_call / /r / risk low / approval not_required / duration 12ms / read-only no / sidecar read-only yes / diff semantic',
    );
  });
});
