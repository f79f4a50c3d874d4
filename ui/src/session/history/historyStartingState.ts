// The state a new history subscription starts from: the scope's snapshot, else the stored workspace.
import { singleSelection } from './historyEntries';
import type { Snapshot } from './historySnapshots';
import { scopeOf, type HistoryData } from './historyState';
import type { StoredHistoryWorkspace } from './historyWorkspaceRecord';

export function historyStartingState(
  state: HistoryData,
  snapshot: Snapshot | undefined,
  stored: StoredHistoryWorkspace | undefined,
  repoId: string,
  revision: string | null | undefined,
  startToken: string | null | undefined,
): Partial<HistoryData> {
  const scope = scopeOf(revision);
  const sameRepo = state.repoId === repoId;
  return {
    repoId,
    currentRevision: revision ?? 'ALL',
    // A listing from a start (a date, a commit) is another listing than the scope's cached one.
    entries: startToken ? [] : (snapshot?.entries ?? []),
    hasMore: startToken ? false : (snapshot?.hasMore ?? false),
    ...singleSelection(snapshot ? snapshot.selectedCommitId : (stored?.selectedCommitId ?? null)),
    compareBaseCommitId: snapshot ? snapshot.compareBaseCommitId : (stored?.compareBaseCommitId ?? null),
    loading: !snapshot || !!startToken,
    loadingMore: false,
    repoEpoch: sameRepo ? state.repoEpoch : (snapshot?.repoEpoch ?? 0),
    commitDistribution: sameRepo ? state.commitDistribution : (snapshot?.commitDistribution ?? []),
    historyFingerprint: sameRepo ? state.historyFingerprint : (snapshot?.historyFingerprint ?? null),
    hasHistoryMetadata: sameRepo ? state.hasHistoryMetadata : (snapshot?.hasHistoryMetadata ?? false),
    checkoutHint: sameRepo ? state.checkoutHint : null,
    hoveredCommitId: null,
    draggingRef: null,
    dropTargetCommitId: null,
    revealRequest: null,
    error: null,
    hasRealtime: false,
    listingSize: sameRepo && scope === scopeOf(state.currentRevision) && !startToken ? state.listingSize : null,
  };
}
