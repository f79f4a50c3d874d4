// What the repository toolbar derives from the head, the branch details and the sync state.
import type { RiskLevel } from '../shared/recovery/types';

export function headLabel(head: string | null | undefined): string {
  if (!head) return 'HEAD';
  return head.replace(/^refs\/heads\//, '').replace(/^refs\/remotes\//, '');
}

export const currentBranchOf = (head: string | null | undefined) => (head?.startsWith('refs/heads/') ? head.slice('refs/heads/'.length) : undefined);

export const shortUpstream = (upstream: string | null | undefined) => (upstream ? upstream.replace(/^refs\/remotes\//, '') : undefined);

/** "refs/remotes/<remote>/<branch>" split at the first "/" after the prefix; both parts non-empty. */
export function upstreamParts(upstream: string | null | undefined): { remote: string; branch: string } | undefined {
  if (!upstream?.startsWith('refs/remotes/')) return undefined;
  const rest = upstream.slice('refs/remotes/'.length);
  const slash = rest.indexOf('/');
  if (slash <= 0 || slash === rest.length - 1) return undefined;
  return { remote: rest.slice(0, slash), branch: rest.slice(slash + 1) };
}

export function pushDefaults(upstream: string | null | undefined, remotes: readonly string[], currentBranch: string | undefined) {
  const parts = upstreamParts(upstream);
  return {
    remote: parts?.remote ?? (remotes.includes('origin') ? 'origin' : remotes[0]),
    branch: parts?.branch ?? currentBranch,
  };
}

export function divergenceText(ahead: number, behind: number): string {
  return [ahead > 0 ? `+${ahead}` : '', behind > 0 ? `-${behind}` : ''].filter(Boolean).join('/');
}

export type ToolbarStatus = 'worktreeModified' | 'worktreeClean' | 'publishPending' | 'detachedHead' | 'loading';

export function toolbarStatus(currentBranch: string | undefined, upstream: string | undefined, dirty: boolean): ToolbarStatus {
  if (!currentBranch) return 'detachedHead';
  if (!upstream) return 'publishPending';
  return dirty ? 'worktreeModified' : 'worktreeClean';
}

export const pullRisk = (dirty: boolean, behind: number): RiskLevel => (dirty ? 'high' : behind > 0 ? 'medium' : 'low');

export interface ToolbarInput {
  repoId: string | null;
  head: string | null;
  localDetails: ReadonlyArray<{ fullRef: string; upstream?: string; ahead: number; behind: number }>;
  syncUpstream: string | null;
  syncAhead: number;
  syncBehind: number;
  changeCount: number;
  /** False while the branch details of this repository are not read yet: no upstream is known. */
  branchesKnown?: boolean;
}

export function toolbarState(input: ToolbarInput) {
  const currentBranch = currentBranchOf(input.head);
  const details = input.localDetails.find((detail) => detail.fullRef === input.head);
  const upstreamRef = details?.upstream || input.syncUpstream || undefined;
  const fullUpstream = upstreamRef && !upstreamRef.startsWith('refs/') ? `refs/remotes/${upstreamRef}` : upstreamRef;
  const upstream = shortUpstream(upstreamRef);
  const ahead = details ? details.ahead : input.syncAhead;
  const behind = details ? details.behind : input.syncBehind;
  const dirty = input.changeCount > 0;
  const canPush = !!input.repoId && !!currentBranch;
  return {
    label: headLabel(input.head),
    currentBranch,
    upstream,
    upstreamRef: fullUpstream,
    ahead,
    behind,
    divergence: divergenceText(ahead, behind),
    dirty,
    canPush,
    canPull: canPush && !!upstream,
    // Until the branches are read, a missing upstream says nothing about publishing.
    status: currentBranch && !upstream && input.branchesKnown === false ? 'loading' : toolbarStatus(currentBranch, upstream, dirty),
  };
}
