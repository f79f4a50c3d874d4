// The decision record shown before checking out a remote-tracking branch: what the local
// counterpart is, how it relates to the remote, and what checking out will do.
import { formatMessage } from '../../shared/messages';
import type { InfoTone, RiskLevel, DetailRow } from '../../shared/recovery/types';
import { autoStashPolicyBox } from '../../session/autoStashTexts';

export type PlanKind = 'already-current' | 'remote-create' | 'remote-checkout-local' | 'remote-fast-forward' | 'remote-diverged' | 'commit';

export interface PlanInsight {
  title: string;
  tone: InfoTone;
  items: string[];
}

export interface CheckoutPlan {
  kind: PlanKind;
  message?: string;
  title?: string;
  description?: string;
  confirmLabel?: string;
  details?: DetailRow[];
  note?: string;
  riskLevel?: RiskLevel;
  insights?: PlanInsight[];
  alternatives?: Array<{ id: 'merge' | 'rebase'; label: string; description: string }>;
  remoteRef?: string;
  remoteLabel?: string;
  localBranchName?: string;
  localBranchRef?: string;
  localUpstream?: string;
  ahead?: number;
  behind?: number;
  isCurrentBranch?: boolean;
  commitId?: string;
  summary?: string;
  force?: boolean;
}

export interface LocalBranch {
  fullRef: string;
  shortName: string;
  upstream?: string;
  ahead: number;
  behind: number;
}

export interface RemotePlanInput {
  remoteRef: string;
  localBranches: LocalBranch[];
  headRef?: string | null;
  hasLocalChanges: boolean;
  autoStashEnabled: boolean;
}

export function shortRefName(ref: string): string {
  return ref
    .replace(/^refs\/heads\//, '')
    .replace(/^refs\/remotes\//, '')
    .replace(/^refs\/tags\//, '');
}

export function remoteBranchName(ref: string): string {
  const rest = ref.replace(/^refs\/remotes\//, '');
  const slash = rest.indexOf('/');
  return slash >= 0 ? rest.slice(slash + 1) : rest;
}

export const isBranchRef = (ref: string) => ref.startsWith('refs/heads/') || ref.startsWith('refs/remotes/');

/** Upstreams arrive as full references or as "origin/x"; both name the same remote-tracking branch. */
const upstreamRef = (upstream: string | undefined) => (!upstream ? '' : upstream.startsWith('refs/') ? upstream : `refs/remotes/${upstream}`);

export function findLocalCounterpart(remoteRef: string, localBranches: LocalBranch[]): { branch?: LocalBranch; tracks: boolean } {
  const tracking = localBranches.filter((branch) => upstreamRef(branch.upstream) === remoteRef);
  if (tracking.length === 1) return { branch: tracking[0], tracks: true };
  const named = localBranches.find((branch) => branch.shortName === remoteBranchName(remoteRef));
  if (named && upstreamRef(named.upstream) === remoteRef) return { branch: named, tracks: true };
  if (tracking.length > 0) return { branch: tracking[0], tracks: true };
  if (named) return { branch: named, tracks: false };
  return { tracks: false };
}

export function localChangesNote(autoStashEnabled: boolean): string {
  return autoStashEnabled
    ? formatMessage({
        id: 'checkoutPlan.note.autoStash',
        defaultMessage: 'Smart Workspaces is enabled: Ostrel will try auto-stash when checkout can use that path safely.',
      })
    : formatMessage({ id: 'checkoutPlan.note.dirty', defaultMessage: 'Uncommitted changes may block this operation if checkout would overwrite local files.' });
}

export function buildRemoteCheckoutPlan(input: RemotePlanInput): CheckoutPlan {
  const { remoteRef, hasLocalChanges } = input;
  const { branch: counterpart, tracks } = findLocalCounterpart(remoteRef, input.localBranches);
  const branch = counterpart?.shortName ?? remoteBranchName(remoteRef);
  const remote = shortRefName(remoteRef);
  const values = { branch, remote };
  const current = !!counterpart && counterpart.fullRef === input.headRef;
  const workingTree: DetailRow = {
    label: formatMessage({ id: 'checkoutPlan.detail.workingTree', defaultMessage: 'Working tree' }),
    value: hasLocalChanges
      ? formatMessage({ id: 'checkoutPlan.detail.dirty', defaultMessage: 'Uncommitted changes present' })
      : formatMessage({ id: 'checkoutPlan.detail.clean', defaultMessage: 'Clean' }),
  };
  const note = hasLocalChanges ? localChangesNote(input.autoStashEnabled) : undefined;
  const warnings: PlanInsight[] = hasLocalChanges
    ? [
        { title: formatMessage({ id: 'checkoutPlan.insight.workingTreeWarning', defaultMessage: 'Working tree warning' }), tone: 'warning', items: [note!] },
        autoStashPolicyBox(input.autoStashEnabled, true),
      ]
    : [];
  const after = (tone: InfoTone, items: string[]): PlanInsight[] => [
    { title: formatMessage({ id: 'checkoutPlan.insight.after', defaultMessage: 'After this action' }), tone, items },
    ...warnings,
  ];
  const base = {
    remoteRef,
    remoteLabel: remote,
    localBranchName: branch,
    localBranchRef: counterpart?.fullRef,
    localUpstream: counterpart?.upstream,
    riskLevel: (hasLocalChanges ? 'medium' : 'low') as RiskLevel,
  };
  const detail = (label: string, value: string): DetailRow => ({ label, value });
  const switchTo = formatMessage({ id: 'checkoutPlan.detail.switchTo', defaultMessage: 'Switch to' });
  const remoteBranch = formatMessage({ id: 'checkoutPlan.detail.remoteBranch', defaultMessage: 'Remote branch' });
  const checkoutTitle = formatMessage({ id: 'checkoutPlan.title.checkoutBranch', defaultMessage: 'Checkout Branch' });
  const checkoutConfirm = formatMessage({ id: 'checkoutPlan.confirm.checkoutBranch', defaultMessage: 'Checkout branch' });

  if (!counterpart) {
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
  const relation = { ahead: counterpart.ahead, behind: counterpart.behind, isCurrentBranch: current };
  if (!tracks) {
    if (current) {
      return {
        kind: 'already-current',
        message: formatMessage(
          { id: 'checkoutPlan.alreadyCurrent.notTracking', defaultMessage: '{branch} is already checked out and does not track {remote}.' },
          values,
        ),
      };
    }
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
  const { ahead, behind } = counterpart;
  if (ahead > 0 && behind > 0) {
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
  if (ahead === 0 && behind > 0) {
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
  if (current) {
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
