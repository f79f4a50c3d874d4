// The Agents and MCP section's texts that depend on what the runtime reports or a tool's tier.
import type { IntlShape } from 'react-intl';
import type { RuntimeStatusKind, ToolTier } from './mcpContract';

export function runtimeStatusText(intl: IntlShape, kind: RuntimeStatusKind, raw: string | undefined): string {
  switch (kind) {
    case 'free-shell':
      return intl.formatMessage({
        id: 'settings.agentMcp.status.freeShell',
        defaultMessage: 'MCP sidecar online in free-shell mode · configure the Ostrel gateway to unlock safety tools',
      });
    case 'ready':
      return intl.formatMessage({ id: 'settings.agentMcp.status.readOnly', defaultMessage: 'MCP sidecar bundled · read tools and approved proposals' });
    case 'running':
      return intl.formatMessage({ id: 'settings.agentMcp.status.running', defaultMessage: 'MCP sidecar running' });
    case 'disabled':
      return intl.formatMessage({ id: 'settings.agentMcp.status.disabled', defaultMessage: 'MCP sidecar disabled' });
    case 'error':
      return intl.formatMessage({ id: 'settings.agentMcp.status.error', defaultMessage: 'MCP sidecar reports an error' });
    default:
      return intl.formatMessage({ id: 'settings.agentMcp.status.other', defaultMessage: 'MCP sidecar status: {status}' }, { status: raw ?? '' });
  }
}

/** A tool group's tier: its name and what it means without the app. */
export function tierText(intl: IntlShape, tier: ToolTier): readonly [string, string] | undefined {
  switch (tier) {
    case 'free':
      return [intl.formatMessage({ id: 'settings.agentMcp.tier.free', defaultMessage: 'Free shell' }), 'Works with local git only. No Ostrel required.'];
    case 'hybrid':
      return [
        intl.formatMessage({ id: 'settings.agentMcp.tier.hybrid', defaultMessage: 'Ostrel-enhanced' }),
        'Returns documented fallback without Ostrel. Enriched when the gateway is configured.',
      ];
    case 'ostrel':
      return [
        intl.formatMessage({ id: 'settings.agentMcp.tier.ostrel', defaultMessage: 'Ostrel-powered' }),
        'Returns gateway_not_configured error without Ostrel. Requires the app for meaningful payloads.',
      ];
    case 'proposal':
      return [
        intl.formatMessage({ id: 'settings.agentMcp.tier.proposal', defaultMessage: 'Propose-only' }),
        'Never executes locally. Opens an approval card in Ostrel; executes through the safety pipeline with a restore point only after you approve.',
      ];
    default:
      return undefined;
  }
}
