// The left side of the merge tools: every conflicted file with its resolution, the progress, the
// three versions explained, and the two decisions that end the operation, continue and abort.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { LtrData } from '../../shared/DataText';
import { buildConflictActionDialog, conflictOperationInSentence, conflictOperationLabel, conflictProgress, explanationAfterWord } from './conflictDecisions';

export const MANUAL_REFRESH_PATH = '__ostrel_conflict_manual_refresh__';
const BUTTON = 'w-full rounded border border-border px-2 py-1.5 text-xs font-medium hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50';

export function ConflictList({ lensAvailable = false }: { lensAvailable?: boolean }) {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) =>
    intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
  const workspace = useMergeWorkspace();
  const [pending, setPending] = useState<'continue' | 'abort' | null>(null);
  const progress = conflictProgress(workspace.conflicts, workspace.operation);
  const Op = conflictOperationLabel(workspace.operation);
  const current = workspace.currentRef || 'HEAD';
  const busy = workspace.actionInFlight !== null;
  const next = progress.nextUnresolvedIndex >= 0 ? workspace.conflicts[progress.nextUnresolvedIndex] : undefined;

  const explanation = (wordId: string, word: string, sentenceId: string, sentence: string, values: Record<string, string>, colour: string) => {
    const coloured = t(wordId, word);
    return (
      <p>
        <span className={`font-semibold ${colour}`}>{coloured}</span> {explanationAfterWord(t(sentenceId, sentence, values), coloured)}
      </p>
    );
  };

  const dialog = pending
    ? buildConflictActionDialog({
        pendingAction: pending,
        operation: workspace.operation,
        currentRef: workspace.currentRef,
        incomingRef: workspace.incomingRef,
        resolvedCount: progress.resolvedCount,
        totalConflicts: progress.total,
      })
    : null;

  return (
    <aside data-testid="conflict-list" className="flex h-full w-80 shrink-0 flex-col border-e border-border bg-surface text-text">
      <header className="space-y-2 border-b border-border p-3 text-xs">
        <h2 className="text-sm font-semibold">{t('conflictList.conflictsTitle', '{operation} Conflicts', { operation: Op })}</h2>
        <p className="font-mono text-text-muted">
          <LtrData>
            {current}
            {workspace.incomingRef ? ` <- ${workspace.incomingRef}` : ''}
          </LtrData>
        </p>
        <div className="rounded border border-border p-2">
          <p className="font-semibold">{t('conflictList.guide.title', '1-2-3 guide')}</p>
          <p className="text-text-muted">
            {t(
              'conflictList.guide.body',
              '1. Compare current, incoming, and base. 2. Resolve every file. 3. Continue only when the button unlocks, or abort to discard the operation.',
            )}
          </p>
        </div>
        {explanation('conflictList.current', 'Current', 'conflictList.currentExplanation', 'Current is {ref}.', { ref: current }, 'text-cyan-500')}
        {explanation(
          'conflictList.incoming',
          'Incoming',
          'conflictList.incomingExplanation',
          'Incoming is {ref}.',
          { ref: workspace.incomingRef || 'MERGE_HEAD' },
          'text-pink-500',
        )}
        {explanation(
          'conflictList.base',
          'Base',
          'conflictList.baseExplanation',
          'Base is the common ancestor Git used to build the conflict.',
          {},
          'text-amber-500',
        )}
        <div
          className="h-1.5 overflow-hidden rounded bg-surface-hover"
          role="progressbar"
          aria-valuenow={Math.round(progress.percent)}
          aria-valuemin={0}
          aria-valuemax={100}
        >
          <div data-testid="conflict-progress" className="h-full bg-success transition-[width] duration-500" style={{ width: `${progress.percent}%` }} />
        </div>
        <p data-testid="conflict-summary" className="font-semibold">
          {progress.listUnavailable
            ? t('conflictList.fileListUnavailable', 'Conflict file list unavailable')
            : t('conflictList.resolvedProgress', '{resolvedCount} / {totalConflicts} Resolved', {
                resolvedCount: progress.resolvedCount,
                totalConflicts: progress.total,
              })}
        </p>
      </header>

      <div className="min-h-0 flex-1 overflow-auto p-2">
        {workspace.conflicts.length > 0 ? (
          workspace.conflicts.map((entry, index) => {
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
                  <span className="rounded border border-border px-1 text-[9px] font-semibold">
                    {entry.resolution === 'ours'
                      ? t('conflictList.resolution.ours', 'OURS')
                      : entry.resolution === 'theirs'
                        ? t('conflictList.resolution.theirs', 'THEIRS')
                        : t('conflictList.resolution.manual', 'MANUAL')}
                  </span>
                ) : null}
              </button>
            );
          })
        ) : progress.listUnavailable ? (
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
              className={BUTTON}
              onClick={() =>
                workspace.repoId && void useMergeWorkspace.getState().syncFromStatus(workspace.repoId, [{ path: MANUAL_REFRESH_PATH, conflicted: true }])
              }
            >
              {t('conflictList.refreshFiles', 'Refresh conflict files')}
            </button>
          </div>
        ) : (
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
        )}
      </div>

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
            className={BUTTON}
            disabled={progress.total === 0}
            onClick={() => (workspace.viewMode === 'lens' ? workspace.closeLens() : workspace.openLens())}
          >
            {workspace.viewMode === 'lens' ? t('conflictList.backToSimpleResolver', 'Back to simple resolver') : t('conflictList.lens.open', 'Open 3-way lens')}
          </button>
        ) : null}
        <button
          type="button"
          data-testid="conflict-continue"
          className={`${BUTTON} border-success/60`}
          disabled={!progress.allResolved || busy}
          onClick={() => setPending('continue')}
        >
          {workspace.actionInFlight === 'continue'
            ? t('conflictList.continuing', 'Continuing {operation}...', { operation: Op })
            : t('conflictList.continueOperation', 'Continue {operation}', { operation: Op })}
        </button>
        <button
          type="button"
          data-testid="conflict-abort"
          className={`${BUTTON} border-danger/60 text-danger`}
          disabled={busy}
          onClick={() => setPending('abort')}
        >
          {workspace.actionInFlight === 'abort'
            ? t('conflictList.aborting', 'Aborting {operation}...', { operation: Op })
            : t('conflictList.abortOperation', 'Abort {operation}', { operation: Op })}
        </button>
      </footer>

      {dialog ? (
        <ActionDialog
          isOpen
          {...dialog}
          badge={t('conflictList.repositoryAction', 'Repository Action')}
          maxWidthClass="max-w-2xl"
          onClose={() => setPending(null)}
          onConfirm={() => (pending === 'continue' ? useMergeWorkspace.getState().commitMerge() : useMergeWorkspace.getState().abortMerge())}
        />
      ) : null}
    </aside>
  );
}
