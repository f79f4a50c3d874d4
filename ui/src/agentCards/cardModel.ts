// What an agent proposal card allows: the destructive steps it warns about, and why its approve
// button is disabled. A proposal for another repository than the open one cannot be approved here.
import type { Proposal, ProposalBody } from '../agents/proposals';
import { normalizeRepoPathKey } from '../repoPaths/pathKey';

export type DestructiveKind = 'discard' | 'hard reset';

export function destructiveKind(step: ProposalBody): DestructiveKind | undefined {
  if (step.operationType === 'discard') return 'discard';
  if (step.operationType === 'reset' && step.mode === 'hard') return 'hard reset';
  return undefined;
}

/** The distinct destructive kinds of a plan, in step order. */
export function destructiveKinds(steps: readonly ProposalBody[] | undefined): DestructiveKind[] {
  const kinds: DestructiveKind[] = [];
  for (const step of steps ?? []) {
    const kind = destructiveKind(step);
    if (kind && !kinds.includes(kind)) kinds.push(kind);
  }
  return kinds;
}

/** Whether approving this card needs its "I understand" box ticked. */
export function needsAcknowledgement(proposal: Proposal): boolean {
  if (proposal.operationType === 'reset') return proposal.mode === 'hard';
  if (proposal.operationType === 'plan') return destructiveKinds(proposal.steps).length > 0;
  return false;
}

export type ApproveBlock = 'no-repository' | 'other-repository' | 'interactive' | 'no-paths' | 'unacknowledged';

export interface OpenRepository {
  repoId: string | null;
  path: string | null;
}

/** Why the approve button is disabled, or undefined when it may be pressed. */
export function approveBlock(proposal: Proposal, open: OpenRepository, acknowledged: boolean): ApproveBlock | undefined {
  if (!open.repoId || !open.path) return 'no-repository';
  if (normalizeRepoPathKey(proposal.repoPath) !== normalizeRepoPathKey(open.path)) return 'other-repository';
  if (proposal.operationType === 'rebase' && proposal.interactive) return 'interactive';
  if (proposal.operationType === 'discard' && (proposal.paths ?? []).length === 0) return 'no-paths';
  if (needsAcknowledgement(proposal) && !acknowledged) return 'unacknowledged';
  return undefined;
}

/** Lines of a patch text: 0 for an empty text, a final line break ends the last line. */
export function patchLineCount(patch: string | undefined): number {
  if (!patch) return 0;
  const lines = patch.split('\n');
  return patch.endsWith('\n') ? lines.length - 1 : lines.length;
}
