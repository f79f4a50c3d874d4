// What the rewrite feature offers the rest of the page; everything else in the folder is its own.
export { type BatchAction, BatchActionDialog } from './BatchActionDialog';
export { HistoryActionDialog } from './HistoryActionDialog';
export { HistoryActionSummaryDialog } from './HistoryActionSummaryDialog';
export { InteractiveRebaseDialog } from './InteractiveRebaseDialog';
export type { InteractiveRebaseStart } from './interactiveRebaseTypes';
export { OpsConflictWorkspace } from './OpsConflictWorkspace';
export type { HistoryActionSummary } from './actionSummary';
export { batchCommits, isAlreadyCheckedOut, placeMenu, tagKind, validateBranchName, validateTag } from './commitMenuRules';
export { MergeToolsOverlay } from './conflicts/MergeToolsOverlay';
export { SemanticMerge } from './conflicts/SemanticMerge';
export { conflictOperationLabel } from './conflicts/conflictDecisions';
export type { PendingAction, PendingKind } from './pendingAction';
export { MergePreflightCard } from './preflight/MergePreflightCard';
export { mergeRef, type MergeRefInput } from './preflight/preflight';
export {
  analyzeBranchStack,
  buildSafetyEvents,
  decideDrop,
  dragSourceLabel,
  dragSourceType,
  focusStackEntries,
  type FocusedStack,
  parallelWorktrees,
  POINTER_DRAG_THRESHOLD_PX,
  rescueBranchName,
  type SafetyEvent,
  type StackAnalysis,
  worktreeEntry,
  type WorktreeView,
} from './stackAndSafety';
