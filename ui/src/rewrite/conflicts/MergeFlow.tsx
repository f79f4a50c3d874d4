// The simple resolver: the selected conflict's current and incoming versions side by side, resolved
// by taking one side, by a hand merge or by an AI proposal. A draft that still holds conflict
// markers is never staged.
import { conflictMarkerText } from './conflictText';
import { ConflictInsight } from './ConflictInsight';
import { useConflictResolver } from './useConflictResolver';
import { resolutionStatus } from './mergeFlowModel';
import { MergeFlowEmpty } from './MergeFlowEmpty';
import { MergeFlowHeader } from './MergeFlowHeader';
import { MergeFlowGuide } from './MergeFlowGuide';
import { MergeSideCard } from './MergeSideCard';
import { ManualMergeEditor } from './ManualMergeEditor';

export function MergeFlow() {
  const resolver = useConflictResolver({ draftFor: (entry) => (entry.ours?.content && entry.theirs?.content ? conflictMarkerText(entry) : null) });
  const { t, conflicts, entry, busy, insight, editorOpen, takeSide } = resolver;
  if (!entry) return <MergeFlowEmpty t={t} someConflicts={conflicts.length > 0} />;
  const onTake = (side: 'ours' | 'theirs') => void takeSide(side);
  return (
    <div data-testid="merge-flow" className="flex min-w-0 flex-1 flex-col gap-3 overflow-auto p-4 text-text">
      <MergeFlowHeader resolver={resolver} path={entry.path} />
      <MergeFlowGuide t={t} />
      <div className="flex gap-3">
        <MergeSideCard t={t} side="ours" revision={entry.ours} resolution={entry.resolution} busy={busy} onTake={onTake} />
        <MergeSideCard t={t} side="theirs" revision={entry.theirs} resolution={entry.resolution} busy={busy} onTake={onTake} />
      </div>
      {editorOpen ? <ManualMergeEditor resolver={resolver} entry={entry} /> : null}
      {insight ? <ConflictInsight insight={insight} testId="merge-insight" /> : null}
      <p data-testid="resolution-status" className="text-xs text-text-muted">
        {t(...resolutionStatus(entry.resolution))}
      </p>
    </div>
  );
}
