// The fleet radar: every open tab and recent repository in one table, ranked by what needs
// attention. It reads the tabs' stored signals and scans only when asked, and only open tabs.
import { useMemo, useState } from 'react';
import { suppressPageMenu } from '../../shared/pageMenu';
import { useRecents, useRepoTabs } from '../../session/tabs/repoTabs';
import { AttentionStack } from './AttentionStack';
import { FleetHeader, FleetSummary } from './FleetHeader';
import { attentionStack, buildFleet, matchesFilter, type FleetFilter } from './fleetModel';
import { FleetTable } from './FleetTable';
import { useFleetRefresh } from './useFleetRefresh';

export function FleetStageContent() {
  const tabs = useRepoTabs((state) => state.tabs);
  const activeTabId = useRepoTabs((state) => state.activeTabId);
  const signals = useRepoTabs((state) => state.tabSignals);
  const recents = useRecents((state) => state.repos);
  const [filter, setFilter] = useState<FleetFilter>('all');
  const fleet = useMemo(() => buildFleet(tabs, activeTabId, signals, recents), [tabs, activeTabId, signals, recents]);
  const stack = useMemo(() => attentionStack(fleet), [fleet]);
  const shown = fleet.filter((entry) => matchesFilter(entry, filter));
  const { message, refreshing, refreshedAt, now, refresh } = useFleetRefresh(fleet);

  return (
    <div className="flex h-full min-h-0 flex-col gap-4 overflow-auto p-4 text-text" data-testid="fleet-stage" onContextMenu={suppressPageMenu}>
      <FleetHeader refreshing={refreshing} message={message} onRefresh={() => void refresh()} />
      <FleetSummary fleet={fleet} />
      <AttentionStack stack={stack} />
      <FleetTable fleet={fleet} shown={shown} filter={filter} setFilter={setFilter} refreshedAt={refreshedAt} now={now} />
    </div>
  );
}
