// Classifies a failed repository action into a recovery scenario by the failure's reason (or code)
// and the action: a reason means one thing, but only some actions have a way out for it.
import { isBridgeUnavailableError } from '../../bridge/bridge';
import { isBranchAction, isPathAction, isTagAction, isWorktreeAction, type RepoActionId } from './actions';

export type RecoveryScenario =
  | 'bridge'
  | 'policy'
  | 'invalid-repo'
  | 'already-exists'
  | 'missing-identity'
  | 'signing'
  | 'nothing-to-commit'
  | 'hook-failed'
  | 'conflict'
  | 'stale-patch'
  | 'overwritten'
  | 'missing-target'
  | 'missing-upstream'
  | 'auth'
  | 'network'
  | 'diverged'
  | 'current-branch'
  | 'not-merged'
  | 'worktree-busy'
  | 'generic'
  | 'secure-store';

// The reasons the core names for a failure (its error model, one name each); the page never reads
// the message's words to tell failures apart.
export const FAILURE_REASONS = [
  'POLICY_BLOCKED',
  'NOT_A_REPOSITORY',
  'ALREADY_EXISTS',
  'MISSING_IDENTITY',
  'SIGNING_FAILED',
  'NOTHING_TO_COMMIT',
  'HOOK_FAILED',
  'CONFLICT',
  'PATCH_REJECTED',
  'WOULD_OVERWRITE',
  'TARGET_NOT_FOUND',
  'NO_UPSTREAM',
  'AUTH_FAILED',
  'NETWORK',
  'NON_FAST_FORWARD',
  'BRANCH_IN_USE',
  'NOT_MERGED',
  'WORKTREE_BUSY',
] as const;
export type FailureReason = (typeof FAILURE_REASONS)[number];

/** What the recovery decides by: the status code's name and the core's reason, when a service failed. */
export interface FailureFacts {
  code?: string;
  reason?: string;
  message: string;
}

type Decide = (action: RepoActionId) => RecoveryScenario | undefined;

const always =
  (scenario: RecoveryScenario): Decide =>
  () =>
    scenario;
const when =
  (applies: (action: RepoActionId) => boolean, scenario: RecoveryScenario): Decide =>
  (action) =>
    applies(action) ? scenario : undefined;
const oneOf =
  (...actions: RepoActionId[]) =>
  (action: RepoActionId) =>
    actions.includes(action);
const namesSomething = (action: RepoActionId) =>
  oneOf('repo-clone', 'remote-add', 'remote-rename', 'stash-branch')(action) || isBranchAction(action) || isTagAction(action);

const BY_REASON: Readonly<Record<FailureReason, Decide>> = {
  POLICY_BLOCKED: always('policy'),
  NOT_A_REPOSITORY: when(oneOf('repo-open', 'repo-clone'), 'invalid-repo'),
  // A worktree whose folder or branch is taken is busy; anything else of that name exists.
  ALREADY_EXISTS: (action) => (isWorktreeAction(action) ? 'worktree-busy' : namesSomething(action) ? 'already-exists' : undefined),
  MISSING_IDENTITY: when(oneOf('commit'), 'missing-identity'),
  SIGNING_FAILED: when(oneOf('commit'), 'signing'),
  NOTHING_TO_COMMIT: when(oneOf('commit'), 'nothing-to-commit'),
  HOOK_FAILED: when(oneOf('commit'), 'hook-failed'),
  CONFLICT: always('conflict'),
  PATCH_REJECTED: when(isPathAction, 'stale-patch'),
  WOULD_OVERWRITE: always('overwritten'),
  TARGET_NOT_FOUND: always('missing-target'),
  NO_UPSTREAM: always('missing-upstream'),
  AUTH_FAILED: always('auth'),
  NETWORK: always('network'),
  NON_FAST_FORWARD: always('diverged'),
  BRANCH_IN_USE: (action) => (isBranchAction(action) ? 'current-branch' : isWorktreeAction(action) ? 'worktree-busy' : undefined),
  NOT_MERGED: when(oneOf('branch-delete'), 'not-merged'),
  WORKTREE_BUSY: when(isWorktreeAction, 'worktree-busy'),
};

// A code that says as much as a reason, for a failure sent without one.
const BY_CODE: Readonly<Record<string, FailureReason>> = {
  AlreadyExists: 'ALREADY_EXISTS',
  Unauthenticated: 'AUTH_FAILED',
};

export function classifyFailure(action: RepoActionId, failure: FailureFacts): RecoveryScenario {
  if (failure.message && isBridgeUnavailableError(failure.message)) return 'bridge';
  const reason = (failure.reason ?? (failure.code ? BY_CODE[failure.code] : undefined)) as FailureReason | undefined;
  const decide = reason ? BY_REASON[reason] : undefined;
  return decide?.(action) ?? 'generic';
}

/** The name without "refs/heads/", "refs/remotes/" or "refs/tags/"; long commit ids cut to 7 digits. */
export function shortRef(ref: string | null | undefined): string | undefined {
  if (!ref) return undefined;
  const name = ref.replace(/^refs\/(?:heads|remotes|tags)\//, '');
  if (name.length > 12 && /^[0-9a-f]{7,40}$/i.test(name)) return name.slice(0, 7);
  return name;
}
