// An action the repository's policy rules stop.
import { type RepoActionId } from '../actions';
import { type Texts, box, WHAT_TO_VERIFY, SATISFY_SIGNING_AND_DCO } from './model';

const POLICY_ACTION_BLOCKED = {
  description: {
    id: 'repoActionRecovery.policy.ostrelStoppedBeforeContinuing',
    defaultMessage: 'Ostrel stopped before continuing because the current repository policy rules are not satisfied yet.',
  },
  box: box(
    WHAT_TO_VERIFY,
    'warning',
    {
      id: 'repoActionRecovery.policy.reviewRepositoryPolicyPanel',
      defaultMessage: 'Review the repository policy panel or validation message for the exact rule that failed.',
    },
    SATISFY_SIGNING_AND_DCO,
    {
      id: 'repoActionRecovery.policy.retryOnlyAfterAction',
      defaultMessage: 'Retry only after the action matches the repository policy for this repo.',
    },
  ),
} as const;

const POLICY_MERGE_BLOCKED = {
  title: { id: 'repoActionRecovery.policy.repositoryPolicyBlockedMerge', defaultMessage: 'Repository policy blocked the merge' },
  description: {
    id: 'repoActionRecovery.policy.ostrelStoppedMergeBecause',
    defaultMessage: 'Ostrel stopped the merge because the repository policy requirements are not currently satisfied.',
  },
  box: box(
    WHAT_TO_VERIFY,
    'warning',
    {
      id: 'repoActionRecovery.policy.reviewPolicyBadgesWarnings',
      defaultMessage: 'Review the policy badges, warnings and validation messages shown for this pull request.',
    },
    SATISFY_SIGNING_AND_DCO,
    {
      id: 'repoActionRecovery.policy.onlyBypassPolicyIf',
      defaultMessage: 'Only bypass policy if the repository explicitly allows an unsafe merge and that matches your intent.',
    },
  ),
} as const;

export function policyTexts(action: RepoActionId): Texts {
  const merge = action === 'pr-merge';
  const variant = merge ? POLICY_MERGE_BLOCKED : POLICY_ACTION_BLOCKED;
  return {
    title: merge
      ? POLICY_MERGE_BLOCKED.title
      : action === 'commit'
        ? { id: 'repoActionRecovery.policy.repositoryPolicyBlockedCommit', defaultMessage: 'Repository policy blocked the commit' }
        : { id: 'repoActionRecovery.policy.repositoryPolicyBlockedAction', defaultMessage: 'Repository policy blocked this action' },
    description: variant.description,
    dismissLabel: { id: 'repoActionRecovery.policy.reviewPolicy', defaultMessage: 'Review policy' },
    riskLevel: 'medium',
    infoBoxes: [variant.box],
    note: { id: 'repoActionRecovery.policy.ostrelDoesBypassRepository', defaultMessage: 'Ostrel does not bypass repository policy automatically.' },
  };
}
