// The decision records for checking out a remote-tracking branch, one per relation between the
// remote branch and its local counterpart. Each reads the texts and rows the caller prepared.
import { formatMessage } from '../../shared/messages';
import type { DetailRow, InfoTone, RiskLevel } from '../../shared/recovery/types';
import type { CheckoutPlan, LocalBranch, PlanInsight } from './checkoutPlanTypes';
import { shortRefName } from './refNames';

export interface PlanFrame {
  base: {
    remoteRef: string;
    remoteLabel: string;
    localBranchName: string;
    localBranchRef?: string;
    localUpstream?: string;
    riskLevel: RiskLevel;
  };
  values: { branch: string; remote: string };
  branch: string;
  remote: string;
  workingTree: DetailRow;
  note?: string;
  /** The working-tree warnings every plan shows after its own insights. */
  warnings: PlanInsight[];
  after(tone: InfoTone, items: string[]): PlanInsight[];
  detail(label: string, value: string): DetailRow;
  switchTo: string;
  remoteBranch: string;
  checkoutTitle: string;
  checkoutConfirm: string;
}

export interface CounterpartFrame extends PlanFrame {
  counterpart: LocalBranch;
  relation: { ahead: number; behind: number; isCurrentBranch: boolean };
  ahead: number;
  behind: number;
  current: boolean;
}

export type RemotePlanCase = 'create' | 'not-tracking-current' | 'not-tracking' | 'diverged' | 'fast-forward' | 'already-current' | 'switch-only';

/** Which plan a remote-tracking branch gets, from its local counterpart (if any) and their relation. */
export function remotePlanCase(counterpart: { tracks: boolean; current: boolean; ahead: number; behind: number } | undefined): RemotePlanCase {
  if (!counterpart) return 'create';
  const { tracks, current, ahead, behind } = counterpart;
  if (!tracks) return current ? 'not-tracking-current' : 'not-tracking';
  if (ahead > 0 && behind > 0) return 'diverged';
  if (ahead === 0 && behind > 0) return 'fast-forward';
  return current ? 'already-current' : 'switch-only';
}

export function counterpartPlanFor(which: Exclude<RemotePlanCase, 'create'>, frame: CounterpartFrame): CheckoutPlan {
  return COUNTERPART_PLANS[which](frame);
}

/** No local branch yet: one is made to track the remote branch. */
export function createPlan(frame: PlanFrame): CheckoutPlan {
  const { base, values, branch, remote, workingTree, note, after, detail } = frame;
  return {
    kind: 'remote-create',
    ...base,
    title: formatMessage({ id: 'checkoutPlan.title.create', defaultMessage: 'Create Local Branch and Checkout' }),
    confirmLabel: formatMessage({ id: 'checkoutPlan.confirm.create', defaultMessage: 'Create and checkout' }),
    description: formatMessage(
      { id: 'checkoutPlan.description.create', defaultMessage: 'Create a local branch for {remote}, set its upstream, and switch to it.' },
      values,
    ),
    details: [
      detail(formatMessage({ id: 'checkoutPlan.detail.create', defaultMessage: 'Create' }), branch),
      detail(formatMessage({ id: 'checkoutPlan.detail.track', defaultMessage: 'Track' }), remote),
      workingTree,
    ],
    note,
    insights: after('success', [
      formatMessage({ id: 'checkoutPlan.item.newBranch', defaultMessage: 'A new local branch {branch} will be created.' }, values),
      formatMessage({ id: 'checkoutPlan.item.startTracking', defaultMessage: '{branch} will start tracking {remote}.' }, values),
      formatMessage({ id: 'checkoutPlan.item.headToNew', defaultMessage: 'HEAD will move to the new local branch.' }),
    ]),
  };
}

/** The branch of that name is checked out but tracks something else. */
function notTrackingCurrentPlan(frame: CounterpartFrame): CheckoutPlan {
  const { values } = frame;
  return {
    kind: 'already-current',
    message: formatMessage(
      { id: 'checkoutPlan.alreadyCurrent.notTracking', defaultMessage: '{branch} is already checked out and does not track {remote}.' },
      values,
    ),
  };
}

/** A local branch of that name that tracks something else: only switch to it. */
function notTrackingPlan(frame: CounterpartFrame): CheckoutPlan {
  const { base, values, branch, remote, workingTree, note, after, detail, counterpart, switchTo, checkoutTitle, checkoutConfirm } = frame;
  return {
    kind: 'remote-checkout-local',
    ...base,
    title: checkoutTitle,
    confirmLabel: checkoutConfirm,
    description: formatMessage(
      {
        id: 'checkoutPlan.description.existingName',
        defaultMessage: 'A local branch named {branch} already exists. Ostrel will switch to the local branch without changing its history.',
      },
      values,
    ),
    details: [
      detail(switchTo, branch),
      detail(formatMessage({ id: 'checkoutPlan.detail.selectedRemote', defaultMessage: 'Selected remote' }), remote),
      detail(
        formatMessage({ id: 'checkoutPlan.detail.currentUpstream', defaultMessage: 'Current upstream' }),
        counterpart.upstream ? shortRefName(counterpart.upstream) : formatMessage({ id: 'checkoutPlan.detail.none', defaultMessage: 'None' }),
      ),
      workingTree,
    ],
    note,
    insights: after('info', [
      formatMessage({ id: 'checkoutPlan.item.headTo', defaultMessage: 'HEAD will move to {branch}.' }, values),
      formatMessage({ id: 'checkoutPlan.item.keepTracking', defaultMessage: '{branch} will keep its current tracking configuration.' }, values),
      formatMessage({ id: 'checkoutPlan.item.notReconciled', defaultMessage: '{remote} will not be merged or rebased automatically.' }, values),
    ]),
  };
}

/** Both sides moved: no fast-forward, merge or rebase offered instead. */
function divergedPlan(frame: CounterpartFrame): CheckoutPlan {
  const { base, values, branch, remote, workingTree, note, warnings, detail, relation, ahead, behind, current, remoteBranch } = frame;
  const divergedNote = formatMessage({ id: 'checkoutPlan.note.diverged', defaultMessage: 'Use merge or rebase if you want to reconcile the histories.' });
  return {
    kind: 'remote-diverged',
    ...base,
    ...relation,
    riskLevel: 'high',
    title: formatMessage({ id: 'checkoutPlan.title.diverged', defaultMessage: 'Cannot Fast-Forward' }),
    confirmLabel: current
      ? formatMessage({ id: 'checkoutPlan.confirm.keepCurrent', defaultMessage: 'Keep current branch' })
      : formatMessage({ id: 'checkoutPlan.confirm.checkoutOnly', defaultMessage: 'Checkout branch only' }),
    description: formatMessage(
      { id: 'checkoutPlan.description.diverged', defaultMessage: 'Local branch {branch} has diverged from {remote}. Fast-forward is not possible.' },
      values,
    ),
    details: [
      detail(formatMessage({ id: 'checkoutPlan.detail.localBranch', defaultMessage: 'Local branch' }), branch),
      detail(remoteBranch, remote),
      detail(formatMessage({ id: 'checkoutPlan.detail.divergence', defaultMessage: 'Divergence' }), `+${ahead} / -${behind}`),
      workingTree,
    ],
    note: note ?? divergedNote,
    insights: [
      {
        title: formatMessage({ id: 'checkoutPlan.insight.whatThisMeans', defaultMessage: 'What this means' }),
        tone: 'danger',
        items: [
          formatMessage({ id: 'checkoutPlan.item.bothMoved', defaultMessage: '{branch} and {remote} have both moved forward.' }, values),
          formatMessage({ id: 'checkoutPlan.item.noFastForward', defaultMessage: 'A fast-forward is no longer possible.' }),
          formatMessage({ id: 'checkoutPlan.item.noAutoReconcile', defaultMessage: 'Ostrel will not rewrite or reconcile history automatically.' }),
        ],
      },
      ...warnings,
    ],
    alternatives: [
      {
        id: 'merge',
        label: formatMessage({ id: 'checkoutPlan.alternative.merge', defaultMessage: 'Merge instead' }),
        description: current
          ? formatMessage({ id: 'checkoutPlan.alternative.mergeCurrent', defaultMessage: 'Merge {remote} into {branch}.' }, values)
          : formatMessage({ id: 'checkoutPlan.alternative.mergeSwitch', defaultMessage: 'Switch to {branch} and merge {remote}.' }, values),
      },
      {
        id: 'rebase',
        label: formatMessage({ id: 'checkoutPlan.alternative.rebase', defaultMessage: 'Rebase instead' }),
        description: current
          ? formatMessage({ id: 'checkoutPlan.alternative.rebaseCurrent', defaultMessage: 'Rebase {branch} onto {remote}.' }, values)
          : formatMessage({ id: 'checkoutPlan.alternative.rebaseSwitch', defaultMessage: 'Switch to {branch} and rebase it onto {remote}.' }, values),
      },
    ],
  };
}

/** The local branch is only behind: switch and fast-forward it. */
function fastForwardPlan(frame: CounterpartFrame): CheckoutPlan {
  const { base, values, branch, remote, workingTree, note, after, detail, relation, switchTo } = frame;
  const noMerge = formatMessage({ id: 'checkoutPlan.note.noMergeCommit', defaultMessage: 'No merge commit will be created.' });
  return {
    kind: 'remote-fast-forward',
    ...base,
    ...relation,
    title: formatMessage({ id: 'checkoutPlan.title.fastForward', defaultMessage: 'Checkout and Fast-Forward' }),
    confirmLabel: formatMessage({ id: 'checkoutPlan.confirm.fastForward', defaultMessage: 'Checkout and fast-forward' }),
    description: formatMessage({
      id: 'checkoutPlan.description.fastForward',
      defaultMessage: 'Switch to the local branch and fast-forward it to the selected remote-tracking branch.',
    }),
    details: [
      detail(switchTo, branch),
      detail(formatMessage({ id: 'checkoutPlan.detail.fastForwardTo', defaultMessage: 'Fast-forward to' }), remote),
      workingTree,
    ],
    note: note ?? noMerge,
    insights: after('success', [
      formatMessage({ id: 'checkoutPlan.item.headEnds', defaultMessage: 'HEAD will end on {branch}.' }, values),
      formatMessage({ id: 'checkoutPlan.item.moveTip', defaultMessage: '{branch} will move to the tip of {remote}.' }, values),
      noMerge,
    ]),
  };
}

/** The tracking branch is checked out and not behind. */
function alreadyCurrentPlan(frame: CounterpartFrame): CheckoutPlan {
  const { values, ahead } = frame;
  return {
    kind: 'already-current',
    message:
      ahead > 0
        ? formatMessage({ id: 'checkoutPlan.alreadyCurrent.ahead', defaultMessage: '{branch} is already checked out and ahead of {remote}.' }, values)
        : formatMessage(
            { id: 'checkoutPlan.alreadyCurrent.upToDate', defaultMessage: '{branch} is already checked out and up to date with {remote}.' },
            values,
          ),
  };
}

/** The tracking branch is not behind: switch to it as it is. */
function switchOnlyPlan(frame: CounterpartFrame): CheckoutPlan {
  const { base, values, branch, remote, workingTree, note, after, detail, relation, ahead, switchTo, remoteBranch, checkoutTitle, checkoutConfirm } = frame;
  return {
    kind: 'remote-checkout-local',
    ...base,
    ...relation,
    title: checkoutTitle,
    confirmLabel: checkoutConfirm,
    description:
      ahead > 0
        ? formatMessage(
            {
              id: 'checkoutPlan.description.ahead',
              defaultMessage: 'Local branch {branch} is already ahead of {remote}. Switch to the local branch without updating it.',
            },
            values,
          )
        : formatMessage(
            {
              id: 'checkoutPlan.description.matches',
              defaultMessage: 'Local branch {branch} already matches {remote}. Switch to the local branch without changing history.',
            },
            values,
          ),
    details: [detail(switchTo, branch), detail(remoteBranch, remote), workingTree],
    note,
    insights: after(
      'info',
      ahead > 0
        ? [
            formatMessage({ id: 'checkoutPlan.item.headTo', defaultMessage: 'HEAD will move to {branch}.' }, values),
            formatMessage({ id: 'checkoutPlan.item.alreadyAhead', defaultMessage: '{branch} is already ahead of {remote}.' }, values),
            formatMessage({ id: 'checkoutPlan.item.noRemoteChanges', defaultMessage: 'No remote changes will be applied automatically.' }),
          ]
        : [
            formatMessage({ id: 'checkoutPlan.item.headTo', defaultMessage: 'HEAD will move to {branch}.' }, values),
            formatMessage({ id: 'checkoutPlan.item.noRewrite', defaultMessage: 'Branch history will not be rewritten.' }),
            formatMessage({ id: 'checkoutPlan.item.remoteUnchanged', defaultMessage: '{remote} will remain unchanged.' }, values),
          ],
    ),
  };
}

const COUNTERPART_PLANS: Record<Exclude<RemotePlanCase, 'create'>, (frame: CounterpartFrame) => CheckoutPlan> = {
  'not-tracking-current': notTrackingCurrentPlan,
  'not-tracking': notTrackingPlan,
  diverged: divergedPlan,
  'fast-forward': fastForwardPlan,
  'already-current': alreadyCurrentPlan,
  'switch-only': switchOnlyPlan,
};
