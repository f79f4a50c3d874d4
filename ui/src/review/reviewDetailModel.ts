// What the pull request detail decides: which summary it shows, the texts of the review decision
// dialogs, what a merge method does and how risky the merge question is.
import type { PullRequestSummary } from '../remote';

export type ReviewDialog = null | 'comment' | 'approve' | 'request' | 'merge';
export type DecisionKind = 'comment' | 'approve' | 'request';
export const DECISIONS: readonly DecisionKind[] = ['comment', 'approve', 'request'];

export const shortSha = (sha: unknown) => (typeof sha === 'string' && sha ? sha.slice(0, 7) : 'Unknown');

/** The listed summary of the selected pull request, overlaid with what its detail says. */
export function shownSummary(
  items: readonly PullRequestSummary[],
  selectedKey: string | null,
  selectedId: PullRequestSummary['id'],
  fromDetail: Partial<PullRequestSummary> | undefined,
): PullRequestSummary {
  const listed = items.find((item) => `${item.forge_hint ?? 0}:${item.remote || 'origin'}:${item.id}` === selectedKey);
  return { ...(listed ?? { id: selectedId }), ...(fromDetail ?? {}) };
}

export interface DecisionTexts {
  title: string;
  description: string;
  confirm: string;
  badge: string;
  risk: 'low' | 'medium';
  label: string;
}

export function decisionTexts(kind: DecisionKind, prId: unknown): DecisionTexts {
  switch (kind) {
    case 'comment':
      return {
        title: 'Comment on pull request',
        description: `Send a comment on pull request #${String(prId)} without changing the review decision.`,
        confirm: 'Submit comment',
        badge: 'Pull Request Comment',
        risk: 'low',
        label: 'Comment body',
      };
    case 'approve':
      return {
        title: 'Approve pull request',
        description: `Record an approval for pull request #${String(prId)} and keep the merge flow moving.`,
        confirm: 'Submit approval',
        badge: 'Pull Request Review',
        risk: 'low',
        label: 'Approval note (optional)',
      };
    default:
      return {
        title: 'Request changes',
        description: `Send a review decision that blocks merge until feedback on #${String(prId)} is addressed.`,
        confirm: 'Submit request',
        badge: 'Pull Request Review',
        risk: 'medium',
        label: 'Review note (optional)',
      };
  }
}

/** The review action the forge records for an approval or a change request. */
export const reviewActionOf = (kind: 'approve' | 'request') => (kind === 'approve' ? 2 : 3);

export const METHOD_LINES: Record<number, [string, string]> = {
  1: [
    'The branch will merge with a merge commit that preserves the existing branch structure.',
    'This is the safest option when you want to keep the review branch history intact.',
  ],
  2: [
    'The pull request history will collapse into a single commit on the target branch.',
    'This keeps the base branch linear but loses the individual branch commit boundaries.',
  ],
  3: [
    'The branch commits will be replayed onto the target branch before merge.',
    'This keeps a linear history but can make commit SHAs differ from the source branch.',
  ],
};

/** High when checks may be bypassed, medium while the policy has something to say, else low. */
export const mergeRisk = (allowUnsafe: boolean, violations: number, warnings: number): 'high' | 'medium' | 'low' =>
  allowUnsafe ? 'high' : violations > 0 || warnings > 0 ? 'medium' : 'low';

/** The set with `key` added, or removed when it was there. */
export function toggled(set: ReadonlySet<string>, key: string): ReadonlySet<string> {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}
