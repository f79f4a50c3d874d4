// The decision record shown before checking out a single commit (detached HEAD).
import type { DetailRow, InfoTone } from '../../shared/recovery/types';
import { formatMessage } from '../../shared/messages';
import { autoStashPolicyBox } from '../../session/autoStashTexts';
import { localChangesNote } from './checkoutPlan';
import type { CheckoutPlan, PlanInsight } from './checkoutPlanTypes';

export interface CommitPlanInput {
  commitId: string;
  summary?: string;
  force: boolean;
  hasLocalChanges: boolean;
  autoStashEnabled: boolean;
}

export function buildCommitCheckoutPlan({ commitId, summary, force, hasLocalChanges, autoStashEnabled }: CommitPlanInput): CheckoutPlan {
  const short = commitId.slice(0, 7);
  const tone: InfoTone = force ? 'danger' : 'warning';
  const details: DetailRow[] = [
    {
      label: formatMessage({ id: 'checkoutFlow.detail.commitToCheckout', defaultMessage: 'Commit to checkout' }),
      value: summary ? `${short} ${summary}` : short,
    },
    {
      label: formatMessage({ id: 'checkoutPlan.detail.workingTree', defaultMessage: 'Working tree' }),
      value: hasLocalChanges
        ? formatMessage({ id: 'checkoutPlan.detail.dirty', defaultMessage: 'Uncommitted changes present' })
        : formatMessage({ id: 'checkoutPlan.detail.clean', defaultMessage: 'Clean' }),
    },
  ];
  const note = force
    ? formatMessage({ id: 'checkoutFlow.note.force', defaultMessage: 'Force checkout can overwrite tracked files and remove blocking untracked files.' })
    : hasLocalChanges
      ? localChangesNote(autoStashEnabled)
      : formatMessage({
          id: 'checkoutFlow.note.createBranchAfter',
          defaultMessage: 'Create a branch afterwards if you want to keep working from this revision.',
        });
  const insights: PlanInsight[] = [
    {
      title: formatMessage({ id: 'checkoutPlan.insight.after', defaultMessage: 'After this action' }),
      tone,
      items: [
        formatMessage({ id: 'checkoutFlow.commit.headPoints', defaultMessage: 'HEAD will point directly to {commit}.' }, { commit: short }),
        formatMessage({ id: 'checkoutFlow.commit.leaveBranch', defaultMessage: 'You will leave the current branch and enter detached HEAD state.' }),
        formatMessage({
          id: 'checkoutFlow.commit.keepCommits',
          defaultMessage: 'Create a branch afterwards if you want to keep new commits on a named branch.',
        }),
      ],
    },
  ];
  if (hasLocalChanges) {
    insights.push({
      title: formatMessage({ id: 'checkoutPlan.insight.workingTreeWarning', defaultMessage: 'Working tree warning' }),
      tone,
      items: [
        force
          ? formatMessage({
              id: 'checkoutFlow.commit.forceOverwrites',
              defaultMessage: 'Force checkout can overwrite tracked files and remove untracked blockers immediately.',
            })
          : autoStashEnabled
            ? formatMessage({
                id: 'checkoutFlow.commit.autoStashMayStop',
                defaultMessage: 'Auto-stash is enabled, but Git can still stop if the checkout would overwrite local work that needs an explicit decision.',
              })
            : formatMessage({
                id: 'checkoutFlow.commit.changesMayBlock',
                defaultMessage: 'Uncommitted changes may block the checkout if files would be overwritten.',
              }),
      ],
    });
    insights.push(autoStashPolicyBox(autoStashEnabled, true));
  }
  return {
    kind: 'commit',
    commitId,
    summary,
    force,
    title: formatMessage({ id: 'checkoutFlow.title.commit', defaultMessage: 'Checkout Commit' }),
    description: formatMessage({
      id: 'checkoutFlow.commit.description',
      defaultMessage: 'Checkout a particular revision. The repository will enter detached HEAD state.',
    }),
    confirmLabel: force
      ? formatMessage({ id: 'checkoutFlow.commit.confirmForce', defaultMessage: 'Force checkout commit' })
      : formatMessage({ id: 'checkoutFlow.commit.confirm', defaultMessage: 'Checkout commit' }),
    details,
    note,
    riskLevel: force || hasLocalChanges ? 'high' : 'medium',
    insights,
  };
}
