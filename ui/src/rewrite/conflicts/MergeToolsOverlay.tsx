// The merge tools: while Git is paused on a conflict of the shown repository, the conflict list and
// the simple resolver or the three-way lens cover the whole stage, above the diff overlay.
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { useRepo } from '../../session/pageSession';
import { ConflictList } from './ConflictList';
import { MergeFlow } from './MergeFlow';
import { SemanticMerge } from './SemanticMerge';

export function MergeToolsOverlay() {
  const active = useMergeWorkspace((s) => s.isMergeActive);
  const workspaceRepo = useMergeWorkspace((s) => s.repoId);
  const viewMode = useMergeWorkspace((s) => s.viewMode);
  const repoId = useRepo((s) => s.repoId);
  if (!active || !repoId || workspaceRepo !== repoId) return null;
  return (
    <div data-testid="merge-tools" className="absolute inset-0 z-40 flex bg-bg text-text">
      <ConflictList lensAvailable />
      <div className="flex min-w-0 flex-1 border-s border-border">{viewMode === 'lens' ? <SemanticMerge /> : <MergeFlow />}</div>
    </div>
  );
}
