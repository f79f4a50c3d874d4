// What the time minimap beside the list shows: the graph's span up to now, the part the list holds,
// the selection and compare base, the commit counts per day and the risky commits.
import type { HistoryEntry } from '../../session/history/historyEntries';
import { dailyBuckets, riskMarkers } from '../time/timeModel';
import { stripTimeRange } from './historyPanelModel';

export interface MinimapInput {
  visible: readonly HistoryEntry[];
  repoEpoch: number;
  nowSeconds: number;
  selectedCommitId: string | null;
  compareBaseCommitId: string | null;
  /** The whole listing's counts per day, when the store has them. */
  distribution: Array<{ timestamp: number; count: number }>;
}

export function minimapView({ visible, repoEpoch, nowSeconds, selectedCommitId, compareBaseCommitId, distribution }: MinimapInput) {
  const { startTime } = stripTimeRange(visible, repoEpoch, nowSeconds);
  const real = visible.filter((entry) => !entry.isWip);
  const seconds = (id: string | null) => {
    const found = id ? real.find((entry) => entry.id === id) : undefined;
    return found ? Math.floor(found.timestamp / 1000) : undefined;
  };
  return {
    startTime,
    endTime: Math.max(nowSeconds, startTime + 1),
    visibleEnd: real.length > 0 ? Math.floor(real[0].timestamp / 1000) : nowSeconds,
    visibleStart: real.length > 0 ? Math.floor(real[real.length - 1].timestamp / 1000) : startTime,
    selectedTimestamp: seconds(selectedCommitId),
    compareBaseTimestamp: seconds(compareBaseCommitId),
    buckets: distribution.length > 0 ? distribution : dailyBuckets(real),
    riskMarkers: riskMarkers(real),
  };
}
