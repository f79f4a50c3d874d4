// The left side of the merge tools: every conflicted file with its resolution, the progress, the
// three versions explained, and the two decisions that end the operation, continue and abort.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { buildConflictActionDialog, conflictOperationLabel, conflictProgress } from './conflictDecisions';
import { listText } from './conflictListText';
import { ConflictListHeader } from './ConflictListHeader';
import { ConflictFiles } from './ConflictFiles';
import { ConflictListFooter } from './ConflictListFooter';

export { MANUAL_REFRESH_PATH } from './ConflictFiles';

export function ConflictList({ lensAvailable = false }: { lensAvailable?: boolean }) {
  const t = listText(useIntl());
  const workspace = useMergeWorkspace();
  const [pending, setPending] = useState<'continue' | 'abort' | null>(null);
  const progress = conflictProgress(workspace.conflicts, workspace.operation);
  const operationLabel = conflictOperationLabel(workspace.operation);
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
      <ConflictListHeader t={t} workspace={workspace} progress={progress} operationLabel={operationLabel} current={workspace.currentRef || 'HEAD'} />
      <div className="min-h-0 flex-1 overflow-auto p-2">
        <ConflictFiles t={t} workspace={workspace} listUnavailable={progress.listUnavailable} />
      </div>
      <ConflictListFooter t={t} workspace={workspace} progress={progress} operationLabel={operationLabel} lensAvailable={lensAvailable} onAsk={setPending} />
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
