// What an agent proposal card allows: the destructive steps it warns about, and why its approve
// button is disabled. A proposal for another repository than the open one cannot be approved here.
import type { Proposal, ProposalBody } from '../../session/agents/proposals';
import { normalizeRepoPathKey } from '../../shared/repoPaths/pathKey';
import type { MessageDescriptor } from '../../shared/messages';

export type DestructiveKind = 'discard' | 'hard reset';

export function destructiveKind(step: ProposalBody): DestructiveKind | undefined {
  if (step.operationType === 'discard') return 'discard';
  if (step.operationType === 'reset' && step.mode === 'hard') return 'hard reset';
  return undefined;
}

const DESTRUCTIVE_KIND_TEXT: Record<DestructiveKind, MessageDescriptor> = {
  discard: { id: 'agentProposal.plan.destructiveKind.discard', defaultMessage: 'discard' },
  'hard reset': { id: 'agentProposal.plan.destructiveKind.hardReset', defaultMessage: 'hard reset' },
};

const KIND_PAIR: MessageDescriptor = { id: 'agentProposal.plan.destructiveKind.pair', defaultMessage: '{first}, {second}' };

/** The plan warning's list of destructive kinds (one or two), in the interface language. */
export function destructiveKindsText(
  kinds: readonly DestructiveKind[],
  format: (descriptor: MessageDescriptor, values?: Record<string, string>) => string,
): string {
  const [first, second] = kinds.map((kind) => format(DESTRUCTIVE_KIND_TEXT[kind]));
  return second === undefined ? (first ?? '') : format(KIND_PAIR, { first, second });
}

const RESET_MODES: Record<string, MessageDescriptor> = {
  hard: { id: 'agentProposal.resetMode.hard', defaultMessage: 'hard' },
  mixed: { id: 'agentProposal.resetMode.mixed', defaultMessage: 'mixed' },
  soft: { id: 'agentProposal.resetMode.soft', defaultMessage: 'soft' },
};

/** A reset mode inside a sentence: a known mode in the interface language, any other as the agent sent it. */
export function resetModeText(mode: string | undefined, format: (descriptor: MessageDescriptor) => string): string {
  const shown = mode ?? 'mixed';
  return Object.hasOwn(RESET_MODES, shown) ? format(RESET_MODES[shown]) : shown;
}

/** A plan's patch step, with or without staging to the index. */
export const patchStepMessage = (applyToIndex: boolean | undefined): MessageDescriptor =>
  applyToIndex
    ? { id: 'agentProposal.plan.step.patchToIndex', defaultMessage: 'Apply an agent-generated patch (staged to index)' }
    : { id: 'agentProposal.plan.step.patch', defaultMessage: 'Apply an agent-generated patch' };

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
