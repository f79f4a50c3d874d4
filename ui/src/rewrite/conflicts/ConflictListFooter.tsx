// The conflict list's footer: the workspace's error, the next file to resolve, the lens switch, and
// the two decisions that end the operation (each asks first).
import type { MergeWorkspaceState } from '../../session/mergeWorkspace/mergeWorkspaceTypes';
import { LtrData } from '../../shared/DataText';
import { conflictOperationInSentence, type ConflictProgress } from './conflictDecisions';
import { LIST_BUTTON, type ListText } from './conflictListText';

export interface ConflictListFooterProps {
  t: ListText;
  workspace: MergeWorkspaceState;
  progress: ConflictProgress;
  operationLabel: string;
  lensAvailable: boolean;
  onAsk(action: 'continue' | 'abort'): void;
}

export function ConflictListFooter({ t, workspace, progress, operationLabel, lensAvailable, onAsk }: ConflictListFooterProps) {
  const busy = workspace.actionInFlight !== null;
  const next = progress.nextUnresolvedIndex >= 0 ? workspace.conflicts[progress.nextUnresolvedIndex] : undefined;
  const operation = { operation: operationLabel };
  return (
    <footer className="space-y-2 border-t border-border p-3 text-xs">
      {workspace.error ? <p className="text-danger">{workspace.error}</p> : null}
      {!progress.allResolved && next ? (
        <div>
          <p className="text-text-muted">{t('conflictList.nextFile', 'Next file to resolve')}</p>
          <LtrData className="block truncate font-mono">{next.path}</LtrData>
          {progress.nextUnresolvedIndex !== workspace.selectedFileIndex ? (
            <button type="button" className="mt-1 text-accent underline" onClick={() => workspace.selectFile(progress.nextUnresolvedIndex)}>
              {t('conflictList.focusNext', 'Focus next unresolved')}
            </button>
          ) : null}
        </div>
      ) : null}
      {progress.allResolved ? (
        <p className="text-success">
          {t('conflictList.allResolved', 'All listed files are resolved. Review the result once more and continue the {operation} when ready.', {
            operation: conflictOperationInSentence(workspace.operation),
          })}
        </p>
      ) : null}
      {lensAvailable ? (
        <button
          type="button"
          data-testid="conflict-open-lens"
          className={LIST_BUTTON}
          disabled={progress.total === 0}
          onClick={() => (workspace.viewMode === 'lens' ? workspace.closeLens() : workspace.openLens())}
        >
          {workspace.viewMode === 'lens' ? t('conflictList.backToSimpleResolver', 'Back to simple resolver') : t('conflictList.lens.open', 'Open 3-way lens')}
        </button>
      ) : null}
      <button
        type="button"
        data-testid="conflict-continue"
        className={`${LIST_BUTTON} border-success/60`}
        disabled={!progress.allResolved || busy}
        onClick={() => onAsk('continue')}
      >
        {workspace.actionInFlight === 'continue'
          ? t('conflictList.continuing', 'Continuing {operation}...', operation)
          : t('conflictList.continueOperation', 'Continue {operation}', operation)}
      </button>
      <button
        type="button"
        data-testid="conflict-abort"
        className={`${LIST_BUTTON} border-danger/60 text-danger`}
        disabled={busy}
        onClick={() => onAsk('abort')}
      >
        {workspace.actionInFlight === 'abort'
          ? t('conflictList.aborting', 'Aborting {operation}...', operation)
          : t('conflictList.abortOperation', 'Abort {operation}', operation)}
      </button>
    </footer>
  );
}
