// The sidebar's decisions: which refs the filter keeps and which workspace-refs pills show.
import type { BranchDetail } from '../../session/refs/referenceRecords';

/** The branches whose full reference holds the filter text, in any case; all of them for none. */
export function branchesHolding(details: BranchDetail[], filter: string): BranchDetail[] {
  const needle = filter.trim().toLowerCase();
  return needle ? details.filter((detail) => detail.fullRef.toLowerCase().includes(needle)) : details;
}

export type SummaryKind = 'tags' | 'stashes' | 'worktrees' | 'submodules';

export interface SummaryPill {
  id: SummaryKind;
  count: number;
  /** Entries with local changes; only worktrees and submodules have any. */
  dirty?: number;
}

/** One pill per kind that has entries, in the sidebar's order. */
export function summaryPills(counts: Record<SummaryKind, number>, dirty: { worktrees: number; submodules: number }): SummaryPill[] {
  const pills: SummaryPill[] = [
    { id: 'tags', count: counts.tags },
    { id: 'stashes', count: counts.stashes },
    { id: 'worktrees', count: counts.worktrees, dirty: dirty.worktrees },
    { id: 'submodules', count: counts.submodules, dirty: dirty.submodules },
  ];
  return pills.filter((pill) => pill.count > 0);
}
