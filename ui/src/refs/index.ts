// What the refs feature offers the rest of the page; everything else in the folder is its own.
export { branchRelationBadge, branchRelationSummary, branchRelationTitle, branchSectionLayout, partitionBranchesByFocus } from './branches/branchRelations';
export { CheckoutDecision } from './checkout/CheckoutDecision';
export { useCheckoutFlowStore } from './checkout/pageCheckoutFlow';
export { BranchContextMenu } from './menus/BranchContextMenu';
export { StashContextMenu } from './menus/StashContextMenu';
export { StashInspector } from './menus/StashInspector';
export { TagContextMenu } from './menus/TagContextMenu';
export { WorktreeContextMenu } from './menus/WorktreeContextMenu';
export { checkoutTagRef } from './menus/refOperations';
export { revealRefInHistory } from './sidebar/revealRef';
export { WorktreesSection } from './worktrees/WorktreesSection';
