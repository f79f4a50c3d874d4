// The Agents and MCP section: registers the sidecar with agent hosts, offers the configuration
// block, shows what the sidecar runtime reports, lets the user try the approval card with a demo
// proposal, and documents the tool surface and its rules.
import { useMemo } from 'react';
import { useIntl } from 'react-intl';
import { useBridgeAvailable } from '../../shared/contexts';
import { useAgentHosts, type ConnectTexts } from './useAgentHosts';
import { useAgentRuntime } from './useAgentRuntime';
import { AgentQuickConnect } from './AgentQuickConnect';
import { AgentContractCards } from './AgentContractCards';

export type { RuntimeView } from './useAgentRuntime';

export default function AgentMcpSettings() {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  const texts = useMemo<ConnectTexts>(
    () => ({
      success: (values) =>
        intl.formatMessage(
          { id: 'settings.agentMcp.oneClick.success', defaultMessage: 'Ostrel added to {name}. Restart it to load the connection. Config: {path}{backup}' },
          values,
        ),
      backupNote: intl.formatMessage({ id: 'settings.agentMcp.oneClick.backupNote', defaultMessage: ' (previous config backed up next to it)' }),
      error: (values) => intl.formatMessage({ id: 'settings.agentMcp.oneClick.error', defaultMessage: 'Could not connect {name}: {error}' }, values),
    }),
    [intl],
  );

  const agentHosts = useAgentHosts(texts);
  const live = useAgentRuntime(bridge);
  return (
    <div className="flex flex-col gap-4" data-section="agents">
      <AgentQuickConnect agentHosts={agentHosts} live={live} />
      <AgentContractCards />
    </div>
  );
}
