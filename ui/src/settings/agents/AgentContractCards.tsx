// The Agents and MCP section's contract: what agents may do, the principles, the tool surface by
// tier, the audit log requirements and the safety rule.
import { ShieldAlert } from 'lucide-react';
import { useIntl } from 'react-intl';
import { Pill, SettingsCard } from '../../shared/SettingsParts';
import { MCP_TOOL_GROUPS, type ToolTier } from './mcpContract';
import { tierText } from './agentMcpTexts';

const TIER_DOTS: Record<Exclude<ToolTier, 'blocked'>, string> = {
  free: 'bg-emerald-500',
  hybrid: 'bg-sky-500',
  ostrel: 'bg-violet-500',
  proposal: 'bg-amber-500',
};

export function AgentContractCards() {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  return (
    <>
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
            const tier = tierText(intl, group.tier);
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
    </>
  );
}
