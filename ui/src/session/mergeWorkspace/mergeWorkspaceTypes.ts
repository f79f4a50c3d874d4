// The merge workspace's state and what it reads of the other stores, shared by its store and the
// sync and action parts it is built from.
import type { ConflictEntry, ConflictOperation, StatusConflict, ViewMode } from './conflictModel';

/** What the status and repository stores provide; registered by them. */
export interface MergeWorkspaceLinks {
  statusConflicts(repoId: string): StatusConflict[];
  reloadRestorePoint(repoId: string): Promise<unknown>;
}

export interface MergeWorkspaceState {
  isMergeActive: boolean;
  repoId: string | null;
  operation: ConflictOperation;
  currentRef: string | null;
  incomingRef: string | null;
  conflicts: ConflictEntry[];
  selectedFileIndex: number;
  viewMode: ViewMode;
  actionInFlight: 'resolve' | 'abort' | 'continue' | null;
  error: string | null;
  syncFromStatus(repoId: string, changedFiles: StatusConflict[], force?: boolean): Promise<void>;
  focusConflict(path?: string, viewMode?: ViewMode): void;
  selectFile(index: number): void;
  openLens(): void;
  closeLens(): void;
  resolveFile(path: string, side: 'ours' | 'theirs' | 'manual', content?: string): Promise<void>;
  abortMerge(): Promise<void>;
  commitMerge(): Promise<void>;
  reset(): void;
}
