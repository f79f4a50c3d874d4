// The repository operations an approved agent proposal is carried out with: the session store's
// own history operations and the status store, so an agent's reset or rebase takes the same road
// (safety stash, restore point, refresh, recovery) as the user's.
import type { AgentRepositoryOperations, ChangeRecord, RestorePoint } from './agents/executors';
import type { ResetMode } from './historyOperationTypes';
import type { RestorePointRecord } from './sessionTypes';

const RESET_MODES: readonly ResetMode[] = ['mixed', 'soft', 'hard'];

/** The restore point record as the executors report it; either key case. */
export function agentRestorePoint(record: RestorePointRecord | null | undefined): RestorePoint | undefined {
  if (!record) return undefined;
  const text = (camel: string, snake: string) => {
    const value = record[camel] ?? record[snake];
    return typeof value === 'string' ? value : '';
  };
  return {
    operation: text('operation', 'operation'),
    branchRef: text('branchRef', 'branch_ref'),
    beforeCommit: text('beforeCommit', 'before_commit'),
    afterCommit: text('afterCommit', 'after_commit'),
    canUndo: (record.canUndo ?? record.can_undo) === true,
  };
}

/** A proposal's reset mode: blank is git's default (mixed); anything unknown is refused, not guessed. */
export function agentResetMode(mode: string): ResetMode {
  const chosen = mode.trim() === '' ? 'mixed' : mode.trim();
  if (!(RESET_MODES as readonly string[]).includes(chosen)) throw new Error(`Unknown reset mode: ${mode}`);
  return chosen as ResetMode;
}

export interface AgentOperationParts {
  session(): {
    repoId: string | null;
    rebaseCheckpoint: RestorePointRecord | null;
    rebaseOnto(upstream: string): Promise<unknown>;
    resetToCommit(target: string, mode: ResetMode, options: { createSafetyStash: boolean; targetLabel: string }): Promise<void>;
    loadRebaseCheckpoint(): Promise<RestorePointRecord | null>;
  };
  changes(): ChangeRecord[];
  refreshStatus(): Promise<void>;
  removeStatusPaths(repoId: string, paths: string[]): void;
  closeActiveDiffFor(paths: string[]): void;
}

// A few status reads at most: a discard the watcher has not reported yet shows on the next one.
const SETTLE_READS = 3;

export function createAgentOperations(parts: AgentOperationParts): AgentRepositoryOperations {
  return {
    async rebaseOnto(ontoRef) {
      await parts.session().rebaseOnto(ontoRef);
    },
    async resetToCommit(targetRef, mode, options) {
      await parts.session().resetToCommit(targetRef, agentResetMode(mode), options);
    },
    currentRestorePoint: () => agentRestorePoint(parts.session().rebaseCheckpoint),
    reloadRestorePoint: async () => agentRestorePoint(await parts.session().loadRebaseCheckpoint()),
    statusRecords: () => parts.changes(),
    refreshStatus: () => parts.refreshStatus(),
    async settleDiscardedPaths(paths) {
      const wanted = new Set(paths);
      parts.closeActiveDiffFor(paths);
      const { repoId } = parts.session();
      if (repoId) parts.removeStatusPaths(repoId, paths);
      for (let read = 0; read < SETTLE_READS; read += 1) {
        await parts.refreshStatus();
        if (!parts.changes().some((record) => record.staged !== true && wanted.has(record.path))) return;
      }
    },
  };
}
