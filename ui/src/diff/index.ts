// What the diff feature offers the rest of the page; everything else in the folder is its own.
export { InlineDiff } from './inline/InlineDiff';
export { type SemanticHunk, semanticHunksToPatch } from './lines/diffLines';
export { DiffOverlay } from './panel/DiffOverlay';
export { failureText } from './panel/diffPanelModel';

// Parts other features load on demand, each in a chunk of its own.
export const loadDiffPanel = () => import('./panel/DiffPanel');
