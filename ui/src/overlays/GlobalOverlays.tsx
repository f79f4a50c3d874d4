// Overlays above the active stage (the diff overlay and the merge tools); they arrive with the
// diff and conflict workspace stores that decide when they show.
export default function GlobalOverlays() {
  return null;
}
