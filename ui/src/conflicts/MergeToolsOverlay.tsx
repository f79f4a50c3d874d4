// The merge tools: while Git is paused on a conflict of the shown repository, the conflict list and
// the resolver cover the whole stage, above the diff overlay.
import { useMergeWorkspace } from '../mergeWorkspace/mergeWorkspaceStore';
import { useRepo } from '../session/pageSession';
import { ConflictList } from './ConflictList';
import { MergeFlow } from './MergeFlow';

export function MergeToolsOverlay() {
  const active = useMergeWorkspace((s) => s.isMergeActive);
  const workspaceRepo = useMergeWorkspace((s) => s.repoId);
  const repoId = useRepo((s) => s.repoId);
  if (!active || !repoId || workspaceRepo !== repoId) return null;
  return (
    <div data-testid="merge-tools" className="absolute inset-0 z-40 flex bg-bg text-text">
      <ConflictList />
      <MergeFlow />
    </div>
  );
}
