// The palette's navigation commands: the modes, Commit Studio, the safety timeline and agent surfaces.
import { Command } from 'cmdk';
import type { LayoutState } from '../../shared/layout/layoutStore';
import { showAgentControl, showMode, showSettingsSection } from '../../shared/layout/navigation';
import { GROUP, Item, usePaletteText, type PaletteRun } from './PaletteItem';

export function PaletteNavigationGroup({ layout, run }: { layout: LayoutState; run: PaletteRun }) {
  const t = usePaletteText();
  const studio = layout.commitPanelMode === 'studio';
  return (
    <Command.Group heading={t({ id: 'app.command.group.navigation', defaultMessage: 'Navigation' })} className={GROUP}>
      <Item
        value="nav-workspace"
        title={t({ id: 'app.command.nav.workspace', defaultMessage: 'Switch to Workspace Mode' })}
        onSelect={run(() => showMode('code'))}
      />
      <Item
        value="nav-studio"
        title={
          studio
            ? t({ id: 'app.command.nav.exitStudio', defaultMessage: 'Exit Commit Studio' })
            : t({ id: 'app.command.nav.openStudio', defaultMessage: 'Open Commit Studio' })
        }
        hint={t({ id: 'app.command.nav.studio.hint', defaultMessage: 'Dedicated staging, large diff review and full-width commit composition.' })}
        onSelect={run(() => {
          showMode('code');
          layout.actions.setCommitPanelMode(studio ? 'compact' : 'studio');
        })}
      />
      <Item value="nav-review" title={t({ id: 'app.command.nav.review', defaultMessage: 'Switch to Review Mode' })} onSelect={run(() => showMode('review'))} />
      <Item value="nav-ops" title={t({ id: 'app.command.nav.ops', defaultMessage: 'Switch to Operations Mode' })} onSelect={run(() => showMode('ops'))} />
      <Item
        value="nav-security"
        title={t({ id: 'app.command.nav.security', defaultMessage: 'Switch to Security Mode' })}
        onSelect={run(() => showMode('security'))}
      />
      <Item value="nav-fleet" title={t({ id: 'app.command.nav.fleet', defaultMessage: 'Open Fleet Radar' })} onSelect={run(() => showMode('fleet'))} />
      <Item value="nav-settings" title={t({ id: 'app.command.nav.settings', defaultMessage: 'Open Settings' })} onSelect={run(() => showMode('settings'))} />
      <Item
        value="nav-safety"
        title={t({ id: 'app.command.nav.safetyTimeline', defaultMessage: 'Open Safety Timeline' })}
        hint={t({ id: 'app.command.nav.safetyTimeline.hint', defaultMessage: 'Restore points, reflog movements and recovery context for this repo.' })}
        onSelect={run(() => {
          showMode('code');
          layout.actions.setHistorySafetyTimelineOpen(true);
        })}
      />
      <Item
        value="nav-agent-control"
        title={t({ id: 'app.command.nav.agentControl', defaultMessage: 'Open Agent Control' })}
        hint={t({ id: 'app.command.nav.agentControl.hint', defaultMessage: 'MCP sessions, audit log and safe operation telemetry.' })}
        onSelect={run(showAgentControl)}
      />
      <Item
        value="nav-agent-settings"
        title={t({ id: 'app.command.nav.agentSettings', defaultMessage: 'Open Agents / MCP Settings' })}
        hint={t({ id: 'app.command.nav.agentSettings.hint', defaultMessage: 'Review MCP tools, permissions and semantic diff contract.' })}
        onSelect={run(() => showSettingsSection('agents'))}
      />
    </Command.Group>
  );
}
