// Stand-ins for what the session store's operations reach outside it, recording what they were asked.
import type { HistoryOperationParts } from '../../src/session/historyOperationTypes';
import type { ChangeRecord } from '../../src/session/status/changeRecords';
import { markActionHandled } from '../../src/shared/recovery/handled';

export interface RecordedParts extends HistoryOperationParts {
  log: string[];
  statusState: { repoId: string | null; changeCount: number; afterRefresh?: number; refreshFails?: boolean };
  changes: ChangeRecord[];
}

export function inertOperationParts(): RecordedParts {
  const log: string[] = [];
  const parts: RecordedParts = {
    log,
    statusState: { repoId: null, changeCount: 0 },
    changes: [],
    requestRefresh: async (repoId, flags) =>
      void log.push(
        `refresh ${repoId} ${Object.keys(flags)
          .filter((flag) => flags[flag as keyof typeof flags])
          .sort()
          .join(',')}`,
      ),
    status: () => ({
      repoId: parts.statusState.repoId,
      changeCount: parts.statusState.changeCount,
      async refresh() {
        log.push('status refresh');
        if (parts.statusState.refreshFails) throw new Error('refresh failed');
        if (parts.statusState.afterRefresh !== undefined) parts.statusState.changeCount = parts.statusState.afterRefresh;
      },
    }),
    fetchStatusChanges: async () => parts.changes,
    shownChanges: () => parts.changes,
    removeStatusPaths: (repoId, paths) => void log.push(`remove ${repoId} ${paths.join(',')}`),
    createStash: async (repoId, message, untracked) => void log.push(`stash ${repoId} "${message}" ${untracked}`),
    setCheckoutHint: (target) => void log.push(`hint ${target}`),
    revealRef: (ref) => void log.push(`reveal ref ${ref}`),
    revealCommit: (commit) => void log.push(`reveal commit ${commit}`),
    checkoutSettings: () => ({ autoStash: true, enableHooks: false }),
    openCheckoutOverwriteRecovery: ({ error }) => {
      log.push('overwrite recovery');
      return markActionHandled(error);
    },
    closeActiveDiffFor: (paths) => void log.push(`close diff ${paths.join(',')}`),
    refreshTree: () => void log.push('tree refresh'),
    rememberCheckpoint: () => {},
  };
  return parts;
}
