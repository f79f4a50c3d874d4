// The lists last shown per repository and scope, so switching back shows one at once while it is
// listed again; the newest few are kept.
import type { HistoryEntry } from './historyEntries';
import { HISTORY_CACHE_LIMIT, scopeOf, type DistributionBucket, type HistoryData } from './historyState';

export interface Snapshot {
  entries: HistoryEntry[];
  hasMore: boolean;
  selectedCommitId: string | null;
  compareBaseCommitId: string | null;
  currentRevision: string | null;
  repoEpoch: number;
  commitDistribution: DistributionBucket[];
  historyFingerprint: string | null;
  hasHistoryMetadata: boolean;
}

export const snapshotOf = (state: HistoryData): Snapshot => ({
  entries: state.entries,
  hasMore: state.hasMore,
  selectedCommitId: state.selectedCommitId,
  compareBaseCommitId: state.compareBaseCommitId,
  currentRevision: state.currentRevision,
  repoEpoch: state.repoEpoch,
  commitDistribution: state.commitDistribution,
  historyFingerprint: state.historyFingerprint,
  hasHistoryMetadata: state.hasHistoryMetadata,
});

export interface SnapshotCache {
  get(repoId: string, revision: string | null | undefined): Snapshot | undefined;
  put(repoId: string, snapshot: Snapshot): void;
  /** The scope of the repository's latest snapshot. */
  latestScope(repoId: string): string | undefined;
}

export function createSnapshotCache(limit = HISTORY_CACHE_LIMIT): SnapshotCache {
  const cache = new Map<string, Snapshot>();
  const latestRevision = new Map<string, string>();
  const keyOf = (repoId: string, revision: string | null | undefined) => `${repoId}::${scopeOf(revision)}`;
  return {
    get: (repoId, revision) => cache.get(keyOf(repoId, revision)),
    put(repoId, snapshot) {
      const key = keyOf(repoId, snapshot.currentRevision);
      // Put last, so the oldest is the first to go.
      cache.delete(key);
      cache.set(key, snapshot);
      latestRevision.set(repoId, scopeOf(snapshot.currentRevision));
      while (cache.size > limit) cache.delete(cache.keys().next().value as string);
    },
    latestScope: (repoId) => latestRevision.get(repoId),
  };
}
