// The operations that drop work: a reset to a commit (behind a safety stash when asked) and the
// discard of every local change.
import { isActionHandled } from '../shared/recovery/handled';
import { logFailure } from '../shared/notices/failures';
import type { HistoryOperationParts, HistoryOperations, ResetMode, SessionAccess } from './historyOperationTypes';
import { safetyStashName } from './historyOperationNames';
import { HISTORY_CHANGE, type createOperationSteps } from './historyOperationSteps';
import type { ChangeRecord } from './status/changeRecords';
import { DISCARD_ALL_ROUNDS, notDiscardedText } from './status/discardWorkingTree';

/** The reset as a safety stash names it. */
export const resetWord = (mode: ResetMode) => (mode === 'hard' ? 'hard reset' : mode === 'soft' ? 'soft reset' : 'reset');

/** The distinct paths one discard round restores (tracked) and deletes (untracked). */
export function discardRound(records: ChangeRecord[]): { tracked: string[]; untracked: string[] } {
  return {
    tracked: [...new Set(records.filter((record) => record.tracked !== false).map((record) => record.path))],
    untracked: [...new Set(records.filter((record) => record.tracked === false).map((record) => record.path))],
  };
}

export function createWorkDroppingOperations(
  session: SessionAccess,
  parts: HistoryOperationParts,
  { refreshAfter }: ReturnType<typeof createOperationSteps>,
): Pick<HistoryOperations, 'resetToCommit' | 'discardAllLocalChanges'> {
  const { call } = session;
  return {
    async resetToCommit(target, mode = 'mixed', options = {}) {
      const repoId = session.state().repoId;
      if (!repoId) return;
      let stashed = false;
      try {
        if (options.createSafetyStash) {
          const status = parts.status();
          let dirty = status.repoId === repoId && status.changeCount > 0;
          if (status.repoId === repoId) {
            try {
              await status.refresh();
              dirty = parts.status().changeCount > 0;
            } catch {
              // The count from before the refresh decides.
            }
          }
          if (dirty) {
            await parts.createStash(repoId, safetyStashName(resetWord(mode), options.targetLabel || target), true);
            stashed = true;
          }
        }
        await call('rpc_git_reset', { repoId, target, mode });
      } catch (error) {
        session.update({ lastError: session.errorText(error) });
        if (isActionHandled(error)) throw error; // the stash store already showed its failure
        throw session.report({ action: 'reset', error, target, resetMode: mode });
      }
      await session.readCheckpoint(repoId);
      refreshAfter(repoId, { status: true, ...HISTORY_CHANGE, ...(stashed ? { stashes: true } : {}) });
    },

    async discardAllLocalChanges(repoId) {
      const status = parts.status();
      const shown = status.repoId === repoId;
      let records: ChangeRecord[];
      try {
        records = await parts.fetchStatusChanges(repoId);
      } catch (error) {
        const fallback = shown ? parts.shownChanges() : [];
        if (fallback.length === 0) throw error;
        records = fallback;
      }
      // The list can be older than the last write to the tree (a status answer may be shared for a
      // moment): the status is read again after each round, and what is still there is discarded
      // in the next one. What a last look still finds is reported, never left in silence.
      const discarded = new Set<string>();
      for (let round = 0; ; round += 1) {
        const { tracked, untracked } = discardRound(records);
        if (tracked.length === 0 && untracked.length === 0) break;
        if (round === DISCARD_ALL_ROUNDS) throw new Error(notDiscardedText([...tracked, ...untracked]));
        if (tracked.length > 0) await call('rpc_git_restore_paths', { repoId, paths: tracked, staged: true, worktree: true });
        if (untracked.length > 0) {
          await call('rpc_repo_delete_paths', { repoId, paths: untracked, recursive: true });
          parts.refreshTree();
        }
        for (const path of [...tracked, ...untracked]) discarded.add(path);
        records = await parts.fetchStatusChanges(repoId);
      }
      const paths = [...discarded];
      parts.closeActiveDiffFor(paths);
      if (shown) parts.removeStatusPaths(repoId, paths);
      return {
        async refreshActiveStatus() {
          if (shown) await parts.status().refresh().catch(logFailure('Refreshing the status failed'));
        },
      };
    },
  };
}
