// The decision record shown before checking out a remote-tracking branch: what the local
// counterpart is, how it relates to the remote, and what checking out will do.
import { formatMessage } from '../../shared/messages';
import type { InfoTone, RiskLevel, DetailRow } from '../../shared/recovery/types';
import { autoStashPolicyBox } from '../../session/autoStashTexts';
import { remoteBranchName, shortRefName } from './refNames';
import type { CheckoutPlan, LocalBranch, PlanInsight } from './checkoutPlanTypes';
import { counterpartPlanFor, createPlan, remotePlanCase, type PlanFrame } from './remoteCheckoutPlans';

export interface RemotePlanInput {
  remoteRef: string;
  localBranches: LocalBranch[];
  headRef?: string | null;
  hasLocalChanges: boolean;
  autoStashEnabled: boolean;
}

export { isBranchRef, remoteBranchName, shortRefName } from './refNames';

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

  const frame: PlanFrame = { base, values, branch, remote, workingTree, note, warnings, after, detail, switchTo, remoteBranch, checkoutTitle, checkoutConfirm };
  const which = remotePlanCase(counterpart && { tracks, current, ahead: counterpart.ahead, behind: counterpart.behind });
  if (which === 'create' || !counterpart) return createPlan(frame);
  const relation = { ahead: counterpart.ahead, behind: counterpart.behind, isCurrentBranch: current };
  return counterpartPlanFor(which, { ...frame, counterpart, relation, ahead: counterpart.ahead, behind: counterpart.behind, current });
}
