// The General section: language, history dates, diff preferences, the repository tab dashboard,
// smart workspaces, the commit panel, the environment health monitor, telemetry and diagnostics.
import { LanguageCard } from './LanguageCard';
import { RepoTabsCard } from './RepoTabsCard';
import { TelemetryCard } from './TelemetryCard';
import { CommitPanelCard, DiffPrefsCard, HealthMonitorCard, HistoryDatesCard, SmartWorkspaceCard } from './WorkflowCards';

export default function GeneralSettings() {
  return (
    <div className="flex flex-col gap-4" data-section="general">
      <LanguageCard />
      <HistoryDatesCard />
      <DiffPrefsCard />
      <RepoTabsCard />
      <SmartWorkspaceCard />
      <CommitPanelCard />
      <HealthMonitorCard />
      <TelemetryCard />
    </div>
  );
}
