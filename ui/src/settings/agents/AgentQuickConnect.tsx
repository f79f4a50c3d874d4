// The quick-connect card: the runtime status, the agent hosts, the configuration block and its
// copy, the connection test, the demo proposal and the public guide.
import { Bot, Copy, ExternalLink, PlugZap } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useAgentProposals } from '../../agents';
import { SettingsCard } from '../../shared/SettingsParts';
import { MCP_CONFIG_TEMPLATE, type RuntimeStatusKind } from './mcpContract';
import { AgentHostChips } from './AgentHostChips';
import { runtimeStatusText } from './agentMcpTexts';
import type { useAgentHosts } from './useAgentHosts';
import type { useAgentRuntime } from './useAgentRuntime';

const BUTTON = 'inline-flex items-center gap-1.5 rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-hover disabled:opacity-50';

const STATUS_DOTS: Record<RuntimeStatusKind, string> = {
  'free-shell': 'bg-amber-500',
  ready: 'bg-emerald-500',
  running: 'bg-emerald-500',
  disabled: 'bg-slate-400',
  error: 'bg-red-500',
  unknown: 'bg-slate-400',
};

export function AgentQuickConnect({ agentHosts, live }: { agentHosts: ReturnType<typeof useAgentHosts>; live: ReturnType<typeof useAgentRuntime> }) {
  const intl = useIntl();
  const simulateDemoProposal = useAgentProposals((state) => state.simulateDemoProposal);
  const { runtime, runtimeKind, runtimeFailed, copyState, testResult, copyConfig, testConnection, openGuide } = live;
  return (
    <SettingsCard
      icon={<PlugZap size={16} />}
      title={intl.formatMessage({ id: 'settings.agentMcp.quickConnect.title', defaultMessage: 'Quick connect: copy your MCP config' })}
      description={intl.formatMessage({
        id: 'settings.agentMcp.quickConnect.description',
        defaultMessage:
          'Paste the block below into any MCP-compatible code agent. Ostrel pre-fills the sidecar binary path bundled with the app and the gateway address from the running app process.',
      })}
    >
      <div className="flex flex-wrap items-start justify-between gap-3">
        <p className="text-xs text-text-muted">
          {intl.formatMessage({
            id: 'settings.agentMcp.vendorAgnosticNote',
            defaultMessage: 'Works with any MCP-compatible code agent. No client-specific install required.',
          })}
        </p>
        <div className="flex max-w-md flex-col items-end gap-1 text-end" data-testid="mcp-runtime-status" data-status={runtimeKind}>
          <span className="flex items-center gap-2 text-xs font-semibold text-text">
            <span className={`h-2 w-2 rounded-full ${STATUS_DOTS[runtimeKind]}`} />
            {runtimeStatusText(intl, runtimeKind, runtime.serverStatus)}
          </span>
          {runtimeKind !== 'free-shell' && runtime.serverMessage ? <span className="text-[11px] text-text-muted">{runtime.serverMessage}</span> : null}
          {runtimeFailed ? (
            <span className="text-[11px] text-danger">
              {intl.formatMessage({ id: 'settings.agentMcp.test.failed', defaultMessage: 'Could not read the MCP runtime: {error}' }, { error: runtime.error })}
            </span>
          ) : null}
        </div>
      </div>
      <AgentHostChips {...agentHosts} />
      <pre className="overflow-x-auto rounded-lg bg-surface-muted p-3 font-mono text-xs text-text" dir="ltr" data-testid="mcp-config">
        {MCP_CONFIG_TEMPLATE}
      </pre>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className={BUTTON} onClick={() => void copyConfig()}>
          <Copy size={14} />
          {copyState === 'copied'
            ? intl.formatMessage({ id: 'settings.agentMcp.copyConfig.copied', defaultMessage: 'Copied to clipboard' })
            : intl.formatMessage({ id: 'settings.agentMcp.copyConfig', defaultMessage: 'Copy config' })}
        </button>
        <button type="button" className={BUTTON} onClick={() => void testConnection()}>
          {intl.formatMessage({ id: 'settings.agentMcp.testConnection', defaultMessage: 'Test connection' })}
        </button>
        <button
          type="button"
          className={BUTTON}
          onClick={simulateDemoProposal}
          title={intl.formatMessage({
            id: 'settings.agentMcp.simulateProposal.hint',
            defaultMessage: 'Opens the real approval card with a demo proposal. Nothing executes and nothing is recorded — approve or reject to feel the flow.',
          })}
        >
          <Bot size={14} />
          {intl.formatMessage({ id: 'settings.agentMcp.simulateProposal', defaultMessage: 'Try it: simulate an agent proposal' })}
        </button>
        <button type="button" className="ms-auto inline-flex items-center gap-1 text-sm text-accent hover:underline" onClick={() => void openGuide()}>
          {intl.formatMessage({ id: 'settings.agentMcp.learnMore', defaultMessage: 'Read the public MCP guide' })} <ExternalLink size={12} aria-hidden />
        </button>
      </div>
      {testResult ? (
        <p className="text-xs text-text" data-testid="mcp-test-result">
          {testResult}
        </p>
      ) : null}
    </SettingsCard>
  );
}
