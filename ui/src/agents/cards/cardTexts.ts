// What a proposal card says: its title, each plan step, the approve button and the success flash,
// per operation.
import type { IntlShape } from 'react-intl';
import type { Proposal, ProposalBody } from '../../session/agents/proposals';
import { shortRefName } from '../../session/refs/refNames';
import { patchLineCount, patchStepMessage, resetModeText } from './cardModel';

type Intl = IntlShape;

export function stepText(intl: Intl, step: ProposalBody): string {
  switch (step.operationType) {
    case 'merge':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.merge', defaultMessage: 'Merge {sourceRef} into {targetRef}' },
        { sourceRef: step.sourceRef ?? '', targetRef: step.targetRef ?? '' },
      );
    case 'rebase':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.rebase', defaultMessage: 'Rebase {currentRef} onto {ontoRef}' },
        { currentRef: step.currentRef || 'HEAD', ontoRef: step.ontoRef ?? '' },
      );
    case 'discard':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.discard', defaultMessage: 'Discard changes in {count} path(s)' },
        { count: (step.paths ?? []).length },
      );
    case 'reset':
      return intl.formatMessage(
        { id: 'agentProposal.plan.step.reset', defaultMessage: 'Reset to {targetRef} ({mode} mode)' },
        { targetRef: step.targetRef ?? '', mode: resetModeText(step.mode, (descriptor) => intl.formatMessage(descriptor)) },
      );
    case 'patch':
      return intl.formatMessage(patchStepMessage(step.applyToIndex));
    default:
      return String(step.operationType);
  }
}

export function successText(intl: Intl, proposal: Proposal): string {
  if (proposal.simulated) return intl.formatMessage({ id: 'agentProposal.flash.success.demo', defaultMessage: 'Demo completed · nothing was executed' });
  switch (proposal.operationType) {
    case 'merge':
      return intl.formatMessage({ id: 'agentProposal.flash.success.merge', defaultMessage: 'Merged · restore point captured' });
    case 'rebase':
      return intl.formatMessage({ id: 'agentProposal.flash.success.rebase', defaultMessage: 'Rebased · restore point captured' });
    case 'discard':
      return intl.formatMessage({ id: 'agentProposal.flash.success.discard', defaultMessage: 'Discarded · restore point captured' });
    case 'reset':
      return intl.formatMessage({ id: 'agentProposal.flash.success.reset', defaultMessage: 'Reset · restore point captured' });
    case 'patch':
      return intl.formatMessage({ id: 'agentProposal.flash.success.patch', defaultMessage: 'Patch applied · restore point captured' });
    case 'plan':
      return intl.formatMessage({ id: 'agentProposal.flash.success.plan', defaultMessage: 'Plan completed · restore points captured' });
    default:
      return intl.formatMessage({ id: 'agentProposal.flash.success.default', defaultMessage: 'Done' });
  }
}

export function cardTitle(intl: Intl, proposal: Proposal, head: string | null): string {
  switch (proposal.operationType) {
    case 'merge':
      return intl.formatMessage(
        { id: 'agentProposal.merge.title', defaultMessage: 'An agent is asking Ostrel to merge {sourceRef} into {targetRef}.' },
        { sourceRef: proposal.sourceRef ?? '', targetRef: proposal.targetRef ?? '' },
      );
    case 'rebase':
      return intl.formatMessage(
        { id: 'agentProposal.rebase.title', defaultMessage: 'An agent is asking Ostrel to rebase {currentRef} onto {ontoRef}. This rewrites history.' },
        { currentRef: proposal.currentRef ?? 'HEAD', ontoRef: proposal.ontoRef ?? '' },
      );
    case 'discard': {
      const count = (proposal.paths ?? []).length;
      return count === 1
        ? intl.formatMessage({
            id: 'agentProposal.discard.title.one',
            defaultMessage: 'An agent is asking Ostrel to discard 1 file of working-tree changes. This cannot be undone unless a restore point is captured.',
          })
        : intl.formatMessage(
            {
              id: 'agentProposal.discard.title.many',
              defaultMessage:
                'An agent is asking Ostrel to discard {count} files of working-tree changes. This cannot be undone unless a restore point is captured.',
            },
            { count },
          );
    }
    case 'reset':
      return intl.formatMessage(
        {
          id: 'agentProposal.reset.title',
          defaultMessage: 'An agent is asking Ostrel to reset {currentBranch} to {targetRef} ({mode} mode). Hard mode discards uncommitted changes.',
        },
        {
          currentBranch: head ? shortRefName(head) || head : 'HEAD',
          targetRef: proposal.targetRef ?? '',
          mode: resetModeText(proposal.mode, (descriptor) => intl.formatMessage(descriptor)),
        },
      );
    case 'patch':
      return intl.formatMessage(
        { id: 'agentProposal.patch.title', defaultMessage: 'An agent is asking Ostrel to apply a patch ({lines} lines) to the working tree.' },
        { lines: patchLineCount(proposal.patchContent) },
      );
    case 'plan':
      return intl.formatMessage(
        {
          id: 'agentProposal.plan.title',
          defaultMessage:
            'An agent is asking Ostrel to run a {count}-step plan. You approve once; Ostrel executes the steps in order and stops at the first failure.',
        },
        { count: (proposal.steps ?? []).length },
      );
  }
}

export function approveLabel(intl: Intl, proposal: Proposal): string {
  switch (proposal.operationType) {
    case 'merge':
      return intl.formatMessage({ id: 'agentProposal.merge.approve', defaultMessage: 'Approve and merge' });
    case 'rebase':
      return intl.formatMessage({ id: 'agentProposal.rebase.approve', defaultMessage: 'Approve and rebase' });
    case 'discard':
      return intl.formatMessage({ id: 'agentProposal.discard.approve', defaultMessage: 'Approve and discard' });
    case 'reset':
      return proposal.mode === 'hard'
        ? intl.formatMessage({ id: 'agentProposal.reset.approveHard', defaultMessage: 'Approve hard reset' })
        : intl.formatMessage({ id: 'agentProposal.reset.approve', defaultMessage: 'Approve and reset' });
    case 'patch':
      return intl.formatMessage({ id: 'agentProposal.patch.approve', defaultMessage: 'Approve and apply patch' });
    case 'plan':
      return intl.formatMessage({ id: 'agentProposal.plan.approve', defaultMessage: 'Approve plan ({count} steps)' }, { count: (proposal.steps ?? []).length });
  }
}
