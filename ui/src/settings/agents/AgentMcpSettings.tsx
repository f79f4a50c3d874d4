// The Agents and MCP section: registers the sidecar with agent hosts, offers the configuration
// block, shows what the sidecar runtime reports, lets the user try the approval card with a demo
// proposal, and documents the tool surface and its rules.
import { Bot, Check, Copy, ExternalLink, PlugZap, ShieldAlert } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useAgentProposals } from '../../agents';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText } from '../../shared/recovery/handled';
import { useBridgeAvailable } from '../../shared/contexts';
import { openAddress } from '../openAddress';
import { Pill, SettingsCard } from '../../shared/SettingsParts';
import {
  FREE_SHELL_TEST_RESULT,
  hostChipState,
  MCP_CONFIG_TEMPLATE,
  MCP_GUIDE_ADDRESS,
  MCP_TOOL_GROUPS,
  runtimeStatusKind,
  type RuntimeStatusKind,
  type ToolTier,
} from './mcpContract';
import { useAgentHosts, type ConnectTexts } from './useAgentHosts';

const BUTTON = 'inline-flex items-center gap-1.5 rounded-md border border-border px-3 py-1.5 text-sm hover:bg-surface-hover disabled:opacity-50';
const COPIED_MS = 2000;

const TIER_DOTS: Record<Exclude<ToolTier, 'blocked'>, string> = {
  free: 'bg-emerald-500',
  hybrid: 'bg-sky-500',
  ostrel: 'bg-violet-500',
  proposal: 'bg-amber-500',
};

const STATUS_DOTS: Record<RuntimeStatusKind, string> = {
  'free-shell': 'bg-amber-500',
  ready: 'bg-emerald-500',
  running: 'bg-emerald-500',
  disabled: 'bg-slate-400',
  error: 'bg-red-500',
  unknown: 'bg-slate-400',
};

export interface RuntimeView {
  serverStatus?: string;
  serverMessage?: string;
  error?: string;
}

async function readRuntime(): Promise<RuntimeView> {
  try {
    const snapshot = await (sendCommand('rpc_agent_mcp_get_runtime') as Promise<{ serverStatus?: unknown; serverMessage?: unknown } | null>);
    return {
      serverStatus: typeof snapshot?.serverStatus === 'string' ? snapshot.serverStatus : 'unknown',
      serverMessage: typeof snapshot?.serverMessage === 'string' ? snapshot.serverMessage : '',
    };
  } catch (failure) {
    return { error: errorText(failure) };
  }
}

export default function AgentMcpSettings() {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  const simulateDemoProposal = useAgentProposals((state) => state.simulateDemoProposal);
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
  const { hosts, connectingHostId, connect } = useAgentHosts(texts);
  const [copyState, setCopyState] = useState<'idle' | 'copied'>('idle');
  const [testResult, setTestResult] = useState<string | null>(null);
  const [runtime, setRuntime] = useState<RuntimeView>({});
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (!bridge) return undefined;
    let live = true;
    void readRuntime().then((view) => live && setRuntime(view));
    return () => {
      live = false;
    };
  }, [bridge]);
  useEffect(() => () => clearTimeout(copyTimer.current), []);

  const statusLabel = (kind: RuntimeStatusKind, raw: string | undefined): string => {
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
  };
  const runtimeKind: RuntimeStatusKind = bridge && !runtime.error ? runtimeStatusKind(runtime.serverStatus) : 'free-shell';
  const runtimeFailed = bridge && runtime.error !== undefined;

  const testConnection = async () => {
    if (!bridge) {
      setTestResult(FREE_SHELL_TEST_RESULT);
      return;
    }
    const view = await readRuntime();
    setRuntime(view);
    if (view.error !== undefined) {
      setTestResult(
        intl.formatMessage({ id: 'settings.agentMcp.test.failed', defaultMessage: 'Could not read the MCP runtime: {error}' }, { error: view.error }),
      );
      return;
    }
    const kind = runtimeStatusKind(view.serverStatus);
    setTestResult(kind === 'free-shell' ? FREE_SHELL_TEST_RESULT : `${statusLabel(kind, view.serverStatus)}: ${view.serverMessage ?? ''}`);
  };

  const copyConfig = async () => {
    const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
    if (!clipboard || typeof clipboard.writeText !== 'function') return;
    try {
      await clipboard.writeText(MCP_CONFIG_TEMPLATE);
    } catch {
      return;
    }
    setCopyState('copied');
    clearTimeout(copyTimer.current);
    copyTimer.current = setTimeout(() => setCopyState('idle'), COPIED_MS);
  };

  const openGuide = async () => {
    try {
      await openAddress(MCP_GUIDE_ADDRESS);
    } catch (failure) {
      useToastStore.getState().error(errorText(failure));
    }
  };

  const tierLabel = (tier: ToolTier) => {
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
  };

  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  return (
    <div className="flex flex-col gap-4" data-section="agents">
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
              {statusLabel(runtimeKind, runtime.serverStatus)}
            </span>
            {runtimeKind !== 'free-shell' && runtime.serverMessage ? <span className="text-[11px] text-text-muted">{runtime.serverMessage}</span> : null}
            {runtimeFailed ? (
              <span className="text-[11px] text-danger">
                {intl.formatMessage(
                  { id: 'settings.agentMcp.test.failed', defaultMessage: 'Could not read the MCP runtime: {error}' },
                  { error: runtime.error },
                )}
              </span>
            ) : null}
          </div>
        </div>
        {hosts.length > 0 ? (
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
                      <span className="text-text-muted">
                        {intl.formatMessage({ id: 'settings.agentMcp.oneClick.notDetected', defaultMessage: 'Not detected' })}
                      </span>
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        ) : null}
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
              defaultMessage:
                'Opens the real approval card with a demo proposal. Nothing executes and nothing is recorded — approve or reject to feel the flow.',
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
      <SettingsCard
        icon={<ShieldAlert size={16} />}
        title={intl.formatMessage({ id: 'settings.agentMcp.title', defaultMessage: 'MCP for safe Git agents' })}
        description={intl.formatMessage({
          id: 'settings.agentMcp.description',
          defaultMessage:
            'Ostrel exposes a local Model Context Protocol sidecar: agents inspect repository state freely (status, history, semantic diffs, conflict preflight, submodules, worktrees) and can only change anything by proposing an operation that you preview and approve inside Ostrel. Every tool call remains visible in the app.',
        })}
      >
        <div>
          <Pill tone="accent">
            {intl.formatMessage({ id: 'settings.agentMcp.contractBadge', defaultMessage: 'Agent/MCP contract: read freely, propose with approval' })}
          </Pill>
        </div>
        <div className="rounded-lg border border-border p-3 text-xs">
          <p className="font-semibold text-text">{intl.formatMessage({ id: 'settings.agentMcp.currentPhase', defaultMessage: 'Current phase' })}</p>
          <p className="mt-1 text-text-muted">
            {intl.formatMessage({
              id: 'settings.agentMcp.currentPhaseDescription',
              defaultMessage:
                'Packaged sidecar with 20 read-only tools plus 6 write proposals routed through the in-app approval handshake. Settings owns policy and contract; Operations shows observed sessions, proposals and audit.',
            })}
          </p>
        </div>
      </SettingsCard>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-4">
        {(
          [
            [
              t('settings.agentMcp.permissionFirst.title', 'Permission first'),
              t(
                'settings.agentMcp.permissionFirst.body',
                'Read tools run with audit. Writes exist only as proposals: the agent sends the operation and a reason, Ostrel opens the preview with risk copy and a restore point, and nothing executes until you approve it in the app.',
              ),
            ],
            [
              t('settings.agentMcp.semanticDiffs.title', 'Semantic diffs'),
              t(
                'settings.agentMcp.semanticDiffs.body',
                'Agents should ask for semantic diff when available and receive explicit standard fallback metadata per file.',
              ),
            ],
            [
              t('settings.agentMcp.fleetRadar.title', 'Fleet radar'),
              t(
                'settings.agentMcp.fleetRadar.body',
                'Agents can ask which open repositories need attention without fetching, pushing or touching working trees.',
              ),
            ],
            [
              t('settings.agentMcp.visibleLog.title', 'Visible log'),
              t(
                'settings.agentMcp.visibleLog.body',
                'Every reported tool call should appear in an in-app audit stream with duration, result, repo, risk, approval state and Quarn restore point linkage.',
              ),
            ],
          ] as const
        ).map(([title, body]) => (
          <SettingsCard key={title} title={title} description={body} />
        ))}
      </div>
      <SettingsCard
        title={intl.formatMessage({ id: 'settings.agentMcp.toolSurface.title', defaultMessage: 'MCP tool surface' })}
        description={intl.formatMessage({
          id: 'settings.agentMcp.toolSurface.description',
          defaultMessage:
            'The contract is deliberately repo-aware and conservative: 20 read-only tools, plus 6 operation.preview.* tools that can only propose. The sidecar never executes a write locally — execution happens in Ostrel, through the same safety pipeline you use, after your approval.',
        })}
      >
        <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
          {MCP_TOOL_GROUPS.map((group) => {
            const tier = tierLabel(group.tier);
            return (
              <div key={group.key} className="rounded-lg border border-border p-3" data-tool-group={group.key}>
                <div className="flex flex-wrap items-center gap-2">
                  <span className="text-sm font-semibold text-text">{intl.formatMessage(group.title)}</span>
                  <Pill>{intl.formatMessage(group.status)}</Pill>
                  {tier && group.tier !== 'blocked' ? (
                    <span className="flex items-center gap-1 text-[11px] text-text-muted" title={tier[1]}>
                      <span className={`h-2 w-2 rounded-full ${TIER_DOTS[group.tier]}`} />
                      {tier[0]}
                    </span>
                  ) : null}
                </div>
                <div className="mt-2 flex flex-wrap gap-1">
                  {group.items.map((item) => (
                    <code
                      key={item}
                      className={`rounded border border-border px-1.5 py-0.5 font-mono text-[11px] ${group.tier === 'blocked' ? 'text-danger line-through' : 'text-text'}`}
                      dir="ltr"
                    >
                      {item}
                    </code>
                  ))}
                </div>
              </div>
            );
          })}
        </div>
      </SettingsCard>
      <SettingsCard title={intl.formatMessage({ id: 'settings.agentMcp.audit.title', defaultMessage: 'Agent audit log requirements' })}>
        <ul className="list-disc ps-5 text-xs text-text-muted">
          <li>{t('settings.agentMcp.audit.identity', 'Agent identity, client name and session id')}</li>
          <li>{t('settings.agentMcp.audit.tool', 'Tool name, repo id, args fingerprint and result')}</li>
          <li>{t('settings.agentMcp.audit.diffMode', 'Diff mode used: standard, semantic or fallback')}</li>
          <li>{t('settings.agentMcp.audit.risk', 'Risk level and required approval for write actions')}</li>
          <li>{t('settings.agentMcp.audit.checkpoint', 'Checkpoint id created before destructive operations')}</li>
        </ul>
      </SettingsCard>
      <section className="rounded-xl border border-risk-medium-border bg-risk-medium-bg p-4 text-sm">
        <h3 className="font-semibold text-warning">{t('settings.agentMcp.safetyRule.title', 'Safety rule')}</h3>
        <p className="mt-1 text-xs text-text">
          {t(
            'settings.agentMcp.safetyRule.body',
            'Agents may explain, compare, inspect Quarn restore points and propose operations or multi-step plans. Nothing rewrites history, discards, resets, pushes or touches credentials unless Ostrel creates a visible recovery checkpoint and you approve the exact action in the app. Direct write tools do not exist on this surface.',
          )}
        </p>
      </section>
    </div>
  );
}
