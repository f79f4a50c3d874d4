// The merge workspace's fields while no conflict is shown.
import type { ConflictEntry, ConflictOperation } from './conflictModel';

export const idleFields = {
  isMergeActive: false,
  repoId: null,
  operation: 'none' as ConflictOperation,
  currentRef: null,
  incomingRef: null,
  conflicts: [] as ConflictEntry[],
  selectedFileIndex: 0,
  actionInFlight: null,
  error: null,
};
