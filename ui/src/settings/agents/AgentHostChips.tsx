// The one-click connection: each agent host found on this machine with its state and the add button.
import { Check } from 'lucide-react';
import { useIntl } from 'react-intl';
import { Pill } from '../../shared/SettingsParts';
import { hostChipState } from './mcpContract';
import type { useAgentHosts } from './useAgentHosts';

type Hosts = ReturnType<typeof useAgentHosts>;

export function AgentHostChips({ hosts, connectingHostId, connect }: Hosts) {
  const intl = useIntl();
  if (hosts.length === 0) return null;
  return (
    <div className="rounded-lg border border-border p-3" data-testid="mcp-hosts">
      <p className="text-sm font-semibold text-text">
        {intl.formatMessage({ id: 'settings.agentMcp.oneClick.title', defaultMessage: 'Connect your agent in one click' })}
      </p>
      <p className="mb-2 text-xs text-text-muted">
        {intl.formatMessage({
          id: 'settings.agentMcp.oneClick.description',
          defaultMessage:
            'Ostrel detects MCP hosts installed on this machine and can add itself to their config. Your existing config is backed up next to the file before any write; restart the host afterwards to load Ostrel.',
        })}
      </p>
      <ul className="flex flex-wrap gap-2">
        {hosts.map((host) => {
          const state = hostChipState(host);
          return (
            <li
              key={host.id}
              title={host.config_path}
              data-host={host.id}
              data-host-state={state}
              className={`flex items-center gap-2 rounded-full border border-border px-3 py-1 text-xs ${host.installed ? '' : 'opacity-60'}`}
            >
              <span className="font-semibold text-text">{host.name}</span>
              {state === 'connected' ? (
                <Pill tone="success">
                  <Check size={12} />
                  {intl.formatMessage({ id: 'settings.agentMcp.oneClick.connected', defaultMessage: 'Connected' })}
                </Pill>
              ) : state === 'connect' ? (
                <button
                  type="button"
                  className="rounded-full bg-accent px-2 py-0.5 text-[11px] font-semibold text-accent-contrast disabled:opacity-50"
                  disabled={connectingHostId === host.id}
                  onClick={() => void connect(host)}
                >
                  {intl.formatMessage({ id: 'settings.agentMcp.oneClick.connect', defaultMessage: 'Add Ostrel' })}
                </button>
              ) : (
                <span className="text-text-muted">{intl.formatMessage({ id: 'settings.agentMcp.oneClick.notDetected', defaultMessage: 'Not detected' })}</span>
              )}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
