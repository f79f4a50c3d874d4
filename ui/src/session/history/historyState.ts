// The history store's state, its empty value and its limits: one home for the shape that the
// store's parts (listing, paging, jumps) read and write.
import type { StoreApi, UseBoundStore } from 'zustand';
import { failureParts, type OstrelBridge } from '../../bridge/bridge';
import type { RefreshScheduler } from '../../shared/refresh/scheduler';
import type { FirstEntriesGate } from './firstEntriesGate';
import type { HistoryEntry } from './historyEntries';

export const HISTORY_FLUSH_DELAY_MS = 50;
export const HISTORY_FINGERPRINT_POLL_MS = 2000;
export const HISTORY_PAGE_SIZE = 100;
export const HISTORY_CACHE_LIMIT = 8;
/** How long a page asked for before a new listing's first entries waits for them. */
export const HISTORY_FIRST_ENTRIES_WAIT_MS = 10_000;
/** The longest the listing's metadata waits for the first rows of a new subscription. */
export const HISTORY_METADATA_AFTER_MS = 1_000;
/** The most entries one page request asks for (the core's own limit). */
export const HISTORY_RELIST_PAGE_SIZE = 1000;
/** The core's failure of a page at a commit its listing does not hold. */
export const isNotInListing = (error: unknown): boolean => failureParts(error).reason === 'NOT_IN_LISTING';

export type RevealBehavior = 'smooth' | 'auto' | 'instant';

export interface RevealRequest {
  nonce: number;
  behavior: RevealBehavior;
  commitId: string | null;
  refName: string | null;
  allowScopeExpand: boolean;
  /** The listing holds no such commit: the jump to it found none. */
  missing?: boolean;
}

/** Where a jump lands: a commit, the first commit made at or before a time (seconds), or an end of the listing. */
export type JumpTarget = { commitId: string } | { time: number } | { edge: 'start' | 'end' };

export interface DistributionBucket {
  timestamp: number;
  count: number;
}

export interface HistoryData {
  repoId: string | null;
  currentRevision: string | null;
  entries: HistoryEntry[];
  loading: boolean;
  loadingMore: boolean;
  error: string | null;
  hasMore: boolean;
  hasRealtime: boolean;
  selectedCommitId: string | null;
  selectedCommitIds: string[];
  compareBaseCommitId: string | null;
  hoveredCommitId: string | null;
  draggingRef: string | null;
  dropTargetCommitId: string | null;
  repoEpoch: number;
  commitDistribution: DistributionBucket[];
  historyFingerprint: string | null;
  hasHistoryMetadata: boolean;
  revealRequest: RevealRequest | null;
  checkoutHint: { target: string; nonce: number } | null;
  /** How many entries the whole listing holds, once the core said so: the list's scroll extent. */
  listingSize: number | null;
}

export interface HistoryState extends HistoryData {
  subscribe(repoId: string, revision?: string | null, startToken?: string | null, limit?: number): Promise<void>;
  /**
   * Settles once the fingerprint the reference poll compares against was read for the latest
   * subscription of this repository (or that read failed): lists read after it see every change
   * the poll would miss.
   */
  fingerprintTaken(repoId: string): Promise<void>;
  /** Settles once the repository's listing shows its first entries, or after `ms` (an empty listing sends none). */
  firstEntriesShown(repoId: string, ms: number): Promise<void>;
  refreshRefs(): Promise<void>;
  /** The next page, of `limit` entries (the store's page size by default). */
  loadMore(limit?: number): Promise<void>;
  /**
   * Pages on until the listing holds the commit (`commitId`), reaches back to a time (`time`, in
   * milliseconds, the entries' unit) or, with neither, until its end: what a jump to a commit, a
   * date or the end needs before it can land. True when that was reached.
   */
  loadThrough(target: { commitId?: string; time?: number }): Promise<boolean>;
  /** The page right above the shown window, when it does not begin at the newest entry. */
  loadEarlier(limit?: number): Promise<void>;
  /**
   * Shows the entries around a place of the listing (0 is the newest) that the window does not
   * hold, without selecting any: where a dragged scrollbar lets go. Only the latest place asked
   * for lands; an answer for a place left meanwhile is dropped, not shown and asked for again.
   */
  loadAt(position: number): Promise<void>;
  /**
   * Shows the entries around a place of the listing, at any depth, and selects the commit there
   * (asking the list to scroll it into view): what End, Home, a date and a search result land on.
   * The id of the commit landed on, or null when the listing holds no such place.
   */
  jumpTo(target: JumpTarget): Promise<string | null>;
  jumpToDate(time: string | number): Promise<void>;
  setRevision(revision: string | null): Promise<void>;
  checkWipStatus(): void;
  clear(): void;
  selectCommit(id: string | null): void;
  toggleCommitSelection(id: string): void;
  extendCommitSelectionTo(id: string, orderedIds: string[]): void;
  clearCommitSelection(): void;
  setCompareBase(id: string | null): void;
  clearCompareBase(): void;
  setHoveredCommit(id: string | null): void;
  startDragging(ref: string): void;
  stopDragging(): void;
  setDropTarget(id: string | null): void;
  acknowledgeRealtime(): void;
  requestRevealCommit(commitId: string, behavior?: RevealBehavior): void;
  requestRevealRef(refName: string, options?: { commitId?: string; behavior?: RevealBehavior; allowScopeExpand?: boolean }): void;
  acknowledgeRevealRequest(nonce: number): void;
  setCheckoutHint(target: string | null): void;
}

/** What the history store reads of the status store: whether it shows changes of a repository. */
export interface StatusView {
  getState(): { repoId: string | null; changeCount: number };
  subscribe(listener: (state: { repoId: string | null; changes: unknown }, previous: { repoId: string | null; changes: unknown }) => void): () => void;
}

export type HistoryCall = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export interface HistoryModuleOptions {
  call?: HistoryCall;
  bridge?: () => OstrelBridge;
  status?: StatusView;
  scheduler?: RefreshScheduler;
  storage?: () => Storage | undefined;
}

export interface HistoryModule {
  useHistory: UseBoundStore<StoreApi<HistoryState>>;
  rememberHistoryRepoPath(repoId: string, path: string): void;
  initialHistoryRevision(repoId: string, path: string): string;
}

/** The scope a revision names: every reference when none is given. */
export const scopeOf = (revision: string | null | undefined) => revision || 'ALL';

export const EMPTY_DATA = (): HistoryData => ({
  repoId: null,
  currentRevision: 'ALL',
  entries: [],
  loading: false,
  loadingMore: false,
  error: null,
  hasMore: false,
  hasRealtime: false,
  selectedCommitId: null,
  selectedCommitIds: [],
  compareBaseCommitId: null,
  hoveredCommitId: null,
  draggingRef: null,
  dropTargetCommitId: null,
  repoEpoch: 0,
  commitDistribution: [],
  historyFingerprint: null,
  hasHistoryMetadata: false,
  revealRequest: null,
  checkoutHint: null,
  listingSize: null,
});

/**
 * What every part of the store works through: the state, the core, whether a repository is still
 * the one shown, the uncommitted entry, and the wait for a new listing's first entries.
 */
export interface HistoryContext {
  get(): HistoryState;
  set(patch: Partial<HistoryData>): void;
  call: HistoryCall;
  shows(repoId: string): boolean;
  /** The entries with the uncommitted entry first when it belongs there. */
  applyWip(entries: HistoryEntry[], repoId: string): HistoryEntry[];
  firstEntries: FirstEntriesGate;
}
