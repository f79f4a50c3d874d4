// Overlays above the active stage (the diff overlay and the merge tools); they show themselves
// from the diff and conflict workspace stores. The operations stage lays out the conflict
// workspace itself, beside the command log, so the merge tools stay out of its way there.
import { MergeToolsOverlay } from '../../rewrite';
import { DiffOverlay } from '../../diff';
import { useLayoutStore } from '../../shared/layout/layoutStore';

export default function GlobalOverlays() {
  const opsMode = useLayoutStore((state) => state.activeMode === 'ops');
  return (
    <>
      <DiffOverlay />
      {opsMode ? null : <MergeToolsOverlay />}
    </>
  );
}
