// What the hygiene dialog derives from the open repository: whether it is the dialog's
// repository, the branch and upstream, the push defaults, and which next steps are still open.
import { currentBranchOf, pushDefaults, shortUpstream } from '../../remote';

export interface HygieneContextInput {
  dialogRepoId: string | null;
  sessionRepoId: string | null;
  head: string | null;
  remotes: readonly string[];
  localDetails: ReadonlyArray<{ fullRef: string; upstream?: string }>;
  syncUpstream: string | null;
}

export function hygieneContext(input: HygieneContextInput) {
  const concernsOpenRepo = !!input.dialogRepoId && input.dialogRepoId === input.sessionRepoId;
  const currentBranch = currentBranchOf(input.head);
  const rawUpstream = input.localDetails.find((detail) => detail.fullRef === input.head)?.upstream || input.syncUpstream || undefined;
  // Branch details give "origin/main", the sync store may give the full name: one form for both.
  const upstreamRef = rawUpstream && !rawUpstream.startsWith('refs/') ? `refs/remotes/${rawUpstream}` : rawUpstream;
  const defaults = pushDefaults(upstreamRef, input.remotes, currentBranch);
  const hasRemote = input.remotes.length > 0;
  const hasUpstream = !!upstreamRef;
  return {
    concernsOpenRepo,
    currentBranch,
    upstreamRef,
    upstream: shortUpstream(upstreamRef),
    hasRemote,
    hasUpstream,
    pushRemote: defaults.remote,
    pushBranch: defaults.branch,
    showNextSteps: concernsOpenRepo && (!hasRemote || !hasUpstream),
    publishReady: concernsOpenRepo && !!currentBranch && hasRemote && !hasUpstream,
  };
}

export type HygieneContext = ReturnType<typeof hygieneContext>;
