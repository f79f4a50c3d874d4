// Overlays above the active stage (the diff overlay and the merge tools); they show themselves
// from the diff and conflict workspace stores.
import { MergeToolsOverlay } from '../conflicts/MergeToolsOverlay';
import { DiffOverlay } from '../diffPanel/DiffOverlay';

export default function GlobalOverlays() {
  return (
    <>
      <DiffOverlay />
      <MergeToolsOverlay />
    </>
  );
}
