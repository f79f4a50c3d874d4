// The conflicted files, each with its resolution; or, when there are none, why: a list the backend
// has not returned yet (with a way to ask again), or nothing in conflict.
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import type { MergeWorkspaceState } from '../../session/mergeWorkspace/mergeWorkspaceTypes';
import { LtrData } from '../../shared/DataText';
import { LIST_BUTTON, resolutionBadge, type ListText } from './conflictListText';

/** The path the list's refresh reports as conflicted, so the workspace reads the files again. */
export const MANUAL_REFRESH_PATH = '__ostrel_conflict_manual_refresh__';

export function ConflictFiles({ t, workspace, listUnavailable }: { t: ListText; workspace: MergeWorkspaceState; listUnavailable: boolean }) {
  if (workspace.conflicts.length > 0) {
    return workspace.conflicts.map((entry, index) => {
      const selected = index === workspace.selectedFileIndex;
      return (
        <button
          key={entry.path}
          type="button"
          data-testid="conflict-row"
          data-path={entry.path}
          aria-current={selected}
          title={entry.path}
          onClick={() => workspace.selectFile(index)}
          className={`flex w-full items-center gap-2 rounded px-2 py-1.5 text-start text-xs ${selected ? 'bg-accent/15 text-accent' : 'hover:bg-surface-hover'} ${entry.resolution ? 'opacity-60' : ''}`}
        >
          <span className={`h-2 w-2 shrink-0 rounded-full ${entry.resolution ? 'bg-success' : 'animate-pulse bg-danger'}`} />
          <LtrData className="min-w-0 flex-1 truncate">{entry.path}</LtrData>
          {entry.resolution ? (
            <span className="rounded border border-border px-1 text-[9px] font-semibold">{t(...resolutionBadge(entry.resolution))}</span>
          ) : null}
        </button>
      );
    });
  }
  if (listUnavailable) {
    return (
      <div className="space-y-1 rounded border border-warning/50 p-3 text-xs">
        <p className="font-semibold">{t('conflictList.operationDetected', 'Conflict operation detected')}</p>
        <p className="text-text-muted">
          {t(
            'conflictList.operationDetected.body',
            'Git reports that this repository is paused in a conflict operation, but the backend did not return the conflicted file list yet.',
          )}
        </p>
        <p className="text-text-muted">
          {t(
            'conflictList.operationDetected.next',
            'Refresh the conflict files. If the list remains empty, run git status in this repo: the operation may be waiting to continue after every file was already staged.',
          )}
        </p>
        <button
          type="button"
          className={LIST_BUTTON}
          onClick={() =>
            workspace.repoId && void useMergeWorkspace.getState().syncFromStatus(workspace.repoId, [{ path: MANUAL_REFRESH_PATH, conflicted: true }])
          }
        >
          {t('conflictList.refreshFiles', 'Refresh conflict files')}
        </button>
      </div>
    );
  }
  return (
    <div className="space-y-1 rounded border border-border p-3 text-xs">
      <p className="font-semibold">{t('conflictList.emptyState', 'Empty state')}</p>
      <p className="text-text-muted">
        {t(
          'conflictList.emptyState.body',
          'No conflicted files are listed here yet. This panel appears only while Git is paused on a merge, rebase, cherry-pick, or revert conflict.',
        )}
      </p>
      <p className="text-text-muted">
        {t('conflictList.emptyState.next', 'When conflicts do appear, resolve them one by one, then continue only after every file shows a resolution.')}
      </p>
    </div>
  );
}
