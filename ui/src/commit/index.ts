// What the commit feature offers the rest of the page; everything else in the folder is its own.
export { moveAllChanges } from './CommitPanel';
export { CommitStudio } from './CommitStudio';
export {
  COLLAPSED_PANEL,
  CONFLICT_PROBE_PATH,
  dragBottomDock,
  dragRightDock,
  fitStagePanes,
  INSPECTOR_FLOOR,
  INSPECTOR_LEAST,
  isCommitPanelCollapsed,
  stageView,
  tabNameForPath,
  unresolvedCount,
} from './codeStageModel';

// Parts other features load on demand, each in a chunk of its own.
export const loadCommitPanelSlot = () => import('./CommitPanelSlot');
