// Small shared actions of the branch and tag menus: the guarded merge followed by a refresh of
// everything it may have moved, ref text helpers and tag checks.
import { sendCommand } from '../../bridge/commands';
import { mergeRef, type MergeRefInput } from '../../rewrite';
import { refreshScheduler } from '../../shared/refresh/scheduler';

const ALL = { status: true, history: true, branches: true, sync: true, reflog: true } as const;

/** The shared merge; the stores are refreshed whether it succeeded or went to recovery. */
export async function mergeFromMenu(input: Omit<MergeRefInput, 'refreshAfterFailure'>): Promise<boolean> {
  const refresh = () => refreshScheduler.requestRepoRefresh(input.repoId, ALL);
  const merged = await mergeRef({ ...input, refreshAfterFailure: refresh });
  if (merged) await refresh();
  return merged;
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

/**
 * The remote a push names for a branch without an upstream. The application never guesses one
 * (a bare branch argument would be read as a remote), so the page names the remote when the
 * repository has exactly one; with none or several the push goes without, and its refusal says so.
 */
export function pushRemoteFor(hasUpstream: boolean, remotes: ReadonlyArray<{ name: string }>): string | undefined {
  return !hasUpstream && remotes.length === 1 ? remotes[0].name : undefined;
}

/** Checks out a tag (detached HEAD): the command, then a refresh of everything it moved. */
export async function checkoutTagRef(repoId: string, fullRef: string, enableHooks: boolean): Promise<void> {
  await sendCommand('rpc_repo_checkout', { repoId, target: fullRef, force: false, createBranch: false, autoStash: false, enableHooks });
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
