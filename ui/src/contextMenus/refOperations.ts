// History-changing operations the branch and tag menus start: a guarded merge and a rebase. They
// stand in for the shared merge action and the repository store's rebase with the same calls:
// the command, a refresh, and on failure the recovery dialog with the error marked handled.
import { callCommand } from '../bridge/bridge';
import { markActionHandled } from '../recovery/handled';
import { guardBridgeFailure } from '../recovery/recoveryStore';
import type { FailureInput } from '../recovery/types';
import { refreshScheduler } from '../refresh/scheduler';

const ALL = { status: true, history: true, branches: true, sync: true, reflog: true } as const;

export interface MergeRefInput {
  repoId: string;
  sourceRef: string;
  enableHooks: boolean;
  currentRef: string | null;
  sourceSummary?: string;
  openRecovery(input: FailureInput): unknown;
}

export async function mergeRef(input: MergeRefInput): Promise<boolean> {
  try {
    await callCommand('rpc_git_merge', { repoId: input.repoId, source: input.sourceRef, enableHooks: input.enableHooks });
  } catch (error) {
    await refreshScheduler.requestRepoRefresh(input.repoId, ALL);
    if (guardBridgeFailure(error, 'Merge')) throw markActionHandled(error);
    input.openRecovery({ action: 'merge', error, currentRef: input.currentRef, targetRef: input.sourceRef, targetSummary: input.sourceSummary ?? null });
    throw markActionHandled(error);
  }
  await refreshScheduler.requestRepoRefresh(input.repoId, ALL);
  return true;
}

export async function rebaseOnto(repoId: string, upstream: string, currentRef: string | null, openRecovery: (input: FailureInput) => unknown): Promise<void> {
  try {
    await callCommand('rpc_git_rebase', { repoId, upstream });
  } catch (error) {
    await refreshScheduler.requestRepoRefresh(repoId, ALL);
    if (guardBridgeFailure(error, 'Rebase')) throw markActionHandled(error);
    openRecovery({ action: 'rebase', error, currentRef, targetRef: upstream });
    throw markActionHandled(error);
  }
  await refreshScheduler.requestRepoRefresh(repoId, ALL);
}

/** A ref without "refs/remotes/" (or "refs/heads/", "refs/tags/"); "None" when there is none. */
export function shownRef(ref: string | null | undefined, none = 'None'): string {
  if (!ref) return none;
  return ref.replace(/^refs\/(remotes|heads|tags)\//, '');
}

export function remoteOfBranchRef(ref: string): string | undefined {
  if (!ref.startsWith('refs/remotes/')) return undefined;
  return ref.slice('refs/remotes/'.length).split('/')[0] || undefined;
}

/** "refs/remotes/origin/feature/x" suggests the local name "feature/x". */
export function suggestedLocalName(ref: string): string {
  const shown = shownRef(ref, '');
  const remote = remoteOfBranchRef(ref);
  return remote && shown.startsWith(`${remote}/`) ? shown.slice(remote.length + 1) : shown;
}

/** Checks out a tag (detached HEAD): the command, then a refresh of everything it moved. */
export async function checkoutTagRef(repoId: string, fullRef: string, enableHooks: boolean): Promise<void> {
  await callCommand('rpc_repo_checkout', { repoId, target: fullRef, force: false, createBranch: false, autoStash: false, enableHooks });
  await refreshScheduler.requestRepoRefresh(repoId, ALL);
}

export interface TagTargetFields {
  targetIsCommit?: boolean;
  targetObjectType?: string;
}

export function isNonCommitTag(tag: TagTargetFields | undefined | null): boolean {
  if (!tag) return false;
  if (tag.targetIsCommit === false) return true;
  return !!tag.targetObjectType && tag.targetObjectType !== 'commit';
}

export const tagPointsToCommit = (tag: TagTargetFields | undefined | null) => !!tag && !isNonCommitTag(tag);
export const tagTargetObjectType = (tag: TagTargetFields) => tag.targetObjectType || 'non-commit';
