import { beforeEach, describe, expect, it } from 'vitest';
import { AGENT_POLICY_STORAGE_KEY, readStoredAgentPolicy, useAgentControl } from '../../src/agents/agentControlStore';
import { mergeAuditEvents, readAuditEvent, readSession } from '../../src/agents/agentRuntime';
import { installFakeBridge } from './fakeBridge';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('agent control', () => {
  beforeEach(() => useAgentControl.setState({ serverStatus: 'read_only', auditEvents: [], sessions: [], policy: readStoredAgentPolicy() }));

  it('forces the three write guards whatever is stored or received', async () => {
    window.localStorage.setItem(
      AGENT_POLICY_STORAGE_KEY,
      JSON.stringify({ readOnlyAutoRun: false, writePreviewRequired: false, destructiveCheckpointRequired: false, credentialAccessBlocked: false }),
    );
    expect(readStoredAgentPolicy()).toEqual({
      readOnlyAutoRun: false,
      preferSemanticDiffs: true,
      writePreviewRequired: true,
      destructiveCheckpointRequired: true,
      credentialAccessBlocked: true,
    });
    const bridge = installFakeBridge();
    bridge.reply('rpc_agent_mcp_set_policy', () => ({
      policy: { preferSemanticDiffs: false, credential_access_blocked: false, credentialAccessBlocked: false },
    }));
    useAgentControl.getState().setPolicy({ writePreviewRequired: false } as never);
    await settle();
    expect(useAgentControl.getState().policy).toMatchObject({ preferSemanticDiffs: false, writePreviewRequired: true, credentialAccessBlocked: true });
    expect(JSON.parse(window.localStorage.getItem(AGENT_POLICY_STORAGE_KEY) ?? '{}').writePreviewRequired).toBe(true);
  });

  it('reads sessions and audit events under either name, dropping records without required fields', () => {
    expect(readSession({ id: 's', agent_name: 'claude', repo_scope: '/r', status: 'running' })).toMatchObject({ agentName: 'claude' });
    expect(readSession({ id: 's', agentName: 'x', repoScope: '/r', status: 'writable' })).toBeUndefined();
    expect(readAuditEvent({ id: 'e', tool: 't' })).toBeUndefined();
    expect(readAuditEvent({ id: 'e', tool: 't', summary: 's', risk: 'extreme', event_type: 'policy' }, () => 7)).toMatchObject({
      timestamp: 7,
      repoScope: 'unknown',
      risk: 'none',
      approval: 'not_required',
      result: 'planned',
      eventType: 'policy',
    });
    const many = Array.from({ length: 120 }, (_, index) => readAuditEvent({ id: `e${index}`, tool: 't', summary: 's', timestamp: index })!);
    const merged = mergeAuditEvents(many.slice(0, 10), [...many.slice(5), { ...many[3], summary: 'newer copy' }]);
    expect(merged).toHaveLength(100);
    expect(merged[0].id).toBe('e119');
    expect(mergeAuditEvents(many.slice(0, 5), [{ ...many[3], summary: 'newer copy' }]).find((e) => e.id === 'e3')?.summary).toBe('newer copy');
  });

  it("keeps the stored switches through runtime polls, which carry the application's defaults", async () => {
    const bridge = installFakeBridge();
    const allOn = {
      readOnlyAutoRun: true,
      preferSemanticDiffs: true,
      writePreviewRequired: true,
      destructiveCheckpointRequired: true,
      credentialAccessBlocked: true,
    };
    bridge.reply('rpc_agent_mcp_get_runtime', () => ({ serverStatus: 'read_only', policy: allOn }));
    bridge.reply('rpc_agent_mcp_start', () => ({ serverStatus: 'read_only', policy: allOn }));
    bridge.reply('rpc_agent_mcp_set_policy', (args) => ({ serverStatus: 'read_only', policy: (args as { policy: unknown }).policy }));
    useAgentControl.getState().setPolicy({ readOnlyAutoRun: false });
    await settle();
    await useAgentControl.getState().loadRuntime();
    await useAgentControl.getState().startServer();
    expect(useAgentControl.getState().policy.readOnlyAutoRun).toBe(false);
    expect(JSON.parse(window.localStorage.getItem(AGENT_POLICY_STORAGE_KEY) ?? '{}').readOnlyAutoRun).toBe(false);
    useAgentControl.getState().setPolicy({ readOnlyAutoRun: true });
    await settle();
    expect(useAgentControl.getState().policy.readOnlyAutoRun).toBe(true);
  });

  it('a poll that repeats the shown runtime writes nothing; a new event or session does', async () => {
    const reply = {
      serverStatus: 'read_only',
      serverMessage: 'MCP sidecar is bundled.',
      policy: { readOnlyAutoRun: true, preferSemanticDiffs: true },
      sessions: [{ id: 's', agentName: 'sidecar', repoScope: '/r', status: 'read_only' }],
      auditEvents: [{ id: 'e1', tool: 'repo.status', summary: 'read', timestamp: 5 }],
    };
    const bridge = installFakeBridge();
    let current: Record<string, unknown> = reply;
    bridge.reply('rpc_agent_mcp_get_runtime', () => current);
    await useAgentControl.getState().loadRuntime();
    const shown = useAgentControl.getState();
    let writes = 0;
    const stop = useAgentControl.subscribe(() => void writes++);
    await useAgentControl.getState().loadRuntime();
    await useAgentControl.getState().loadRuntime();
    expect(writes).toBe(0);
    expect(useAgentControl.getState().auditEvents).toBe(shown.auditEvents);
    current = { ...reply, auditEvents: [...reply.auditEvents, { id: 'e2', tool: 'repo.refs', summary: 'read', timestamp: 6 }] };
    await useAgentControl.getState().loadRuntime();
    expect(writes).toBe(1);
    expect(useAgentControl.getState().auditEvents.map((event) => event.id)).toEqual(['e2', 'e1']);
    expect(useAgentControl.getState().sessions).toBe(shown.sessions);
    current = { ...current, sessions: [{ ...reply.sessions[0], activeTool: 'repo.refs' }] };
    await useAgentControl.getState().loadRuntime();
    expect(writes).toBe(2);
    expect(useAgentControl.getState().sessions[0].activeTool).toBe('repo.refs');
    stop();
  });

  it('records a planned and a blocked event for a start the read-only sidecar does not carry out', async () => {
    const cases = [
      { reply: () => ({ serverStatus: 'read_only' }), throws: false, expected: ['lifecycle:planned', 'write_block:blocked'] },
      {
        // The service's own event stands in for the blocked one.
        reply: () => ({ serverStatus: 'read_only', auditEvents: [{ id: 'srv', tool: 'rpc_agent_mcp_start', summary: 'from service', timestamp: 1 }] }),
        throws: false,
        expected: ['lifecycle:planned', 'tool_call:planned'],
      },
      {
        reply: () => {
          throw 'runtime unavailable';
        },
        throws: true,
        expected: ['lifecycle:planned', 'write_block:blocked'],
      },
    ];
    for (const { reply, throws, expected } of cases) {
      useAgentControl.setState({ auditEvents: [] });
      const bridge = installFakeBridge();
      bridge.reply('rpc_agent_mcp_start', reply);
      const outcome = useAgentControl.getState().startServer();
      if (throws) await expect(outcome).rejects.toBe('runtime unavailable');
      else await outcome;
      const kinds = useAgentControl
        .getState()
        .auditEvents.map((event) => `${event.eventType}:${event.result}`)
        .sort();
      expect(kinds).toEqual(expected);
    }
  });

  it('shows the runtime as read-only with the reason when it cannot be read', async () => {
    const bridge = installFakeBridge();
    bridge.reply('rpc_agent_mcp_get_runtime', () => {
      throw 'gateway down';
    });
    useAgentControl.setState({ sessions: [readSession({ id: 's', agentName: 'a', repoScope: '/r', status: 'running' })!] });
    await useAgentControl.getState().loadRuntime();
    expect(useAgentControl.getState()).toMatchObject({
      serverStatus: 'read_only',
      serverMessage: 'MCP sidecar remains read-only. Runtime control unavailable: gateway down',
      sessions: [],
    });
  });
});
