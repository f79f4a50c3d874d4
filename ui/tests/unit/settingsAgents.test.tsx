import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useAgentProposals } from '../../src/agents/agentProposalsStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import AgentMcpSettings from '../../src/settings/agents/AgentMcpSettings';
import {
  FREE_SHELL_TEST_RESULT,
  hostChipState,
  MCP_CONFIG_TEMPLATE,
  MCP_PROPOSAL_TOOLS,
  MCP_READ_ONLY_TOOLS,
  MCP_TOOL_GROUPS,
} from '../../src/settings/agents/mcpContract';
import { installFakeBridge, type FakeBridge } from './fakeBridge';
import { deferred, renderSettings } from './settingsRender';

let bridge: FakeBridge;
const hosts = [
  { id: 'claude-code', name: 'Claude Code', config_path: '/home/u/.claude.json', installed: true, connected: false },
  { id: 'claude-desktop', name: 'Claude Desktop', config_path: '/home/u/.config/Claude/claude_desktop_config.json', installed: true, connected: true },
  { id: 'cursor', name: 'Cursor', config_path: '/home/u/.cursor/mcp.json', installed: false, connected: false },
];

beforeEach(() => {
  bridge = installFakeBridge();
  useToastStore.setState({ toasts: [] });
  useAgentProposals.setState({ proposals: [] });
  bridge.reply('rpc_agent_mcp_get_runtime', () => ({
    serverStatus: 'read_only',
    serverMessage: 'MCP sidecar is bundled.',
    policy: {},
    sessions: [],
    auditEvents: [],
  }));
});

const chip = (id: string) => document.querySelector(`[data-host="${id}"]`)!;
const notices = () => useToastStore.getState().toasts.map(({ message, type, duration }) => ({ message, type, duration }));

describe('tool contract', () => {
  it('groups name every tool once; the blocked group names no tool', () => {
    const named = MCP_TOOL_GROUPS.filter((group) => group.tier !== 'blocked').flatMap((group) => group.items);
    expect([...named].sort()).toEqual([...MCP_READ_ONLY_TOOLS, ...MCP_PROPOSAL_TOOLS].sort());
    const blocked = MCP_TOOL_GROUPS.find((group) => group.tier === 'blocked')!.items;
    expect(blocked.filter((item) => named.includes(item))).toEqual([]);
    expect(JSON.parse(MCP_CONFIG_TEMPLATE).mcpServers.ostrel.env).toHaveProperty('OSTREL_MCP_AUDIT_LOG');
  });

  it.each([
    [{ installed: true, connected: true }, 'connected'],
    [{ installed: false, connected: true }, 'connected'],
    [{ installed: true, connected: false }, 'connect'],
    [{ installed: false, connected: false }, 'not-detected'],
  ] as const)('chip of %j is %s', (host, state) => {
    expect(hostChipState(host)).toBe(state);
  });
});

describe('one-click registration', () => {
  it('shows a chip per host; an empty list or a failed detection hides the block', async () => {
    bridge.reply('mcp_detect_hosts', () => hosts);
    const { unmount } = renderSettings(<AgentMcpSettings />);
    await waitFor(() => expect(document.querySelectorAll('[data-host]').length).toBe(3));
    expect([...document.querySelectorAll('[data-host]')].map((element) => element.getAttribute('data-host-state'))).toEqual([
      'connect',
      'connected',
      'not-detected',
    ]);
    expect(chip('claude-desktop').getAttribute('title')).toBe(hosts[1].config_path);
    unmount();
    for (const answer of [
      () => [],
      () => {
        throw 'no home';
      },
    ]) {
      bridge.reply('mcp_detect_hosts', answer);
      const view = renderSettings(<AgentMcpSettings />);
      await act(async () => {});
      expect(screen.queryByTestId('mcp-hosts')).toBeNull();
      view.unmount();
    }
  });

  it('two quick clicks start one registration; another host stays available', async () => {
    const second = { ...hosts[0], id: 'vscode', name: 'VS Code', config_path: '/home/u/.vscode/mcp.json' };
    bridge.reply('mcp_detect_hosts', () => [hosts[0], second]);
    const answer = deferred<unknown>();
    bridge.reply('mcp_connect_host', () => answer.promise);
    renderSettings(<AgentMcpSettings />);
    const button = await waitFor(() => chip('claude-code').querySelector('button')!);
    fireEvent.click(button);
    fireEvent.click(button);
    expect(bridge.calls.filter((call) => call.name === 'mcp_connect_host')).toHaveLength(1);
    expect(chip('vscode').querySelector('button')!.disabled).toBe(false);
    await act(async () => answer.resolve({ config_path: '/home/u/.claude.json', backed_up: false }));
  });

  it.each([
    [
      { config_path: '/home/u/.claude.json', backed_up: true },
      'Ostrel added to Claude Code. Restart it to load the connection. Config: /home/u/.claude.json (previous config backed up next to it)',
    ],
    [{ config_path: '/home/u/.claude.json', backed_up: false }, 'Ostrel added to Claude Code. Restart it to load the connection. Config: /home/u/.claude.json'],
    [null, 'Ostrel added to Claude Code. Restart it to load the connection. Config: /home/u/.claude.json'],
  ])('success with %j', async (reply, text) => {
    let connected = false;
    bridge.reply('mcp_detect_hosts', () => [{ ...hosts[0], connected }]);
    bridge.reply('mcp_connect_host', () => {
      connected = true;
      return reply;
    });
    renderSettings(<AgentMcpSettings />);
    fireEvent.click(await waitFor(() => chip('claude-code').querySelector('button')!));
    await waitFor(() => expect(chip('claude-code').getAttribute('data-host-state')).toBe('connected'));
    expect(notices()).toEqual([{ message: text, type: 'success', duration: 6000 }]);
  });

  it('a refused registration shows the command text and keeps the chip', async () => {
    bridge.reply('mcp_detect_hosts', () => [hosts[0]]);
    bridge.reply('mcp_connect_host', () => {
      throw 'host config is not valid JSON: /home/u/.claude.json';
    });
    renderSettings(<AgentMcpSettings />);
    fireEvent.click(await waitFor(() => chip('claude-code').querySelector('button')!));
    await waitFor(() => expect(notices()).toHaveLength(1));
    expect(notices()[0]).toEqual({
      message: 'Could not connect Claude Code: host config is not valid JSON: /home/u/.claude.json',
      type: 'error',
      duration: 6000,
    });
    expect(bridge.calls.filter((call) => call.name === 'mcp_detect_hosts')).toHaveLength(1);
    expect(chip('claude-code').querySelector('button')!.disabled).toBe(false);
  });
});

describe('runtime status and test connection', () => {
  beforeEach(() => bridge.reply('mcp_detect_hosts', () => []));

  it.each([
    ['read_only', 'ready', 'MCP sidecar bundled · read tools and approved proposals: MCP sidecar is bundled.'],
    ['not_configured', 'free-shell', FREE_SHELL_TEST_RESULT],
    ['error', 'error', 'MCP sidecar reports an error: MCP sidecar is bundled.'],
  ])('%s', async (serverStatus, kind, result) => {
    bridge.reply('rpc_agent_mcp_get_runtime', () => ({ serverStatus, serverMessage: 'MCP sidecar is bundled.' }));
    renderSettings(<AgentMcpSettings />);
    await waitFor(() => expect(screen.getByTestId('mcp-runtime-status').getAttribute('data-status')).toBe(kind));
    fireEvent.click(screen.getByText('Test connection'));
    await waitFor(() => expect(screen.getByTestId('mcp-test-result').textContent).toBe(result));
    expect(bridge.calls.filter((call) => call.name === 'rpc_agent_mcp_get_runtime')).toHaveLength(2);
  });

  it('a failed runtime read is shown, not free-shell mode; without a bridge it is free-shell mode', async () => {
    bridge.reply('rpc_agent_mcp_get_runtime', () => {
      throw 'gateway unreachable';
    });
    const view = renderSettings(<AgentMcpSettings />);
    fireEvent.click(screen.getByText('Test connection'));
    await waitFor(() => expect(screen.getByTestId('mcp-test-result').textContent).toBe('Could not read the MCP runtime: gateway unreachable'));
    view.unmount();
    renderSettings(<AgentMcpSettings />, { bridge: false });
    fireEvent.click(screen.getByText('Test connection'));
    expect(screen.getByTestId('mcp-test-result').textContent).toBe(FREE_SHELL_TEST_RESULT);
  });

  it('the demo proposal reaches the pending list and no command', async () => {
    renderSettings(<AgentMcpSettings />);
    await act(async () => {});
    const before = bridge.calls.length;
    fireEvent.click(screen.getByText('Try it: simulate an agent proposal'));
    expect(useAgentProposals.getState().proposals).toMatchObject([{ simulated: true, status: 'pending' }]);
    expect(bridge.calls.length).toBe(before);
  });
});
