// Classifies a failed repository action's error text into a recovery scenario. The first rule
// whose phrase occurs in the text and whose action condition holds wins.
import { BRIDGE_GLOBAL_NAME, BRIDGE_UNAVAILABLE_MESSAGE } from '../../bridge/bridge';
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

export interface Rule {
  applies(action: RepoActionId): boolean;
  phrases: readonly string[];
  scenario: RecoveryScenario;
}

const any = () => true;
const oneOf =
  (...actions: RepoActionId[]) =>
  (action: RepoActionId) =>
    actions.includes(action);

export const RULES: readonly Rule[] = [
  {
    applies: any,
    phrases: [
      'blocked by repository policy',
      'policy violation',
      'signed commits are required',
      'signed commit is required',
      'signed-off-by is required',
      'dco required',
      'requires dco',
      'unsigned merges are not allowed',
      'protected branch',
    ],
    scenario: 'policy',
  },
  {
    applies: oneOf('repo-open', 'repo-clone'),
    phrases: [
      'not a git repository',
      'repository not found',
      'failed to discover repository',
      'could not find repository',
      'could not find a repository',
      'invalid git repository',
    ],
    scenario: 'invalid-repo',
  },
  {
    applies: oneOf('repo-clone', 'remote-add', 'remote-rename'),
    phrases: ['remote already exists', 'destination path', 'already exists and is not an empty directory', 'already exists'],
    scenario: 'already-exists',
  },
  {
    applies: oneOf('commit'),
    phrases: [
      'author identity unknown',
      'committer identity unknown',
      'please tell me who you are',
      'unable to auto-detect email address',
      'user.email',
      'user.name',
    ],
    scenario: 'missing-identity',
  },
  {
    applies: oneOf('commit'),
    phrases: [
      'gpg failed to sign the data',
      'signing failed',
      'failed to write commit object',
      'no secret key',
      'secret key not available',
      'pinentry',
      'failed to sign',
    ],
    scenario: 'signing',
  },
  {
    applies: oneOf('commit'),
    phrases: ['nothing to commit', 'no changes added to commit', 'nothing added to commit'],
    scenario: 'nothing-to-commit',
  },
  {
    applies: oneOf('commit'),
    phrases: ['hook declined', 'pre-commit', 'commit-msg', 'prepare-commit-msg', 'post-commit hook'],
    scenario: 'hook-failed',
  },
  {
    applies: any,
    phrases: ['requires resolution', 'conflict', 'merge conflict', 'needs merge', 'unmerged', 'resolve your current index first'],
    scenario: 'conflict',
  },
  {
    applies: isPathAction,
    phrases: ['patch failed', 'patch does not apply', 'does not apply', 'does not match index', 'cannot apply binary patch', 'failed to apply'],
    scenario: 'stale-patch',
  },
  {
    applies: any,
    phrases: ['would be overwritten', 'overwritten by checkout', 'local changes would be overwritten'],
    scenario: 'overwritten',
  },
  { applies: any, phrases: ['unknown revision', 'reference not found', 'target not found'], scenario: 'missing-target' },
  {
    applies: any,
    phrases: ['no upstream', 'has no upstream branch', 'no configured push destination'],
    scenario: 'missing-upstream',
  },
  {
    applies: any,
    phrases: ['authentication failed', 'permission denied', 'unauthorized', 'access denied', 'could not read username', 'could not authenticate', 'publickey'],
    scenario: 'auth',
  },
  {
    applies: any,
    phrases: ['could not resolve host', 'failed to connect', 'timed out', 'unable to access', 'network', 'connection reset', 'name or service not known'],
    scenario: 'network',
  },
  // A rejected push reads "non-fast-forward" / "fetch first" from git and "not present locally" from
  // the application's own push; all three mean the remote moved on.
  {
    applies: any,
    phrases: ['has diverged', 'diverged from', 'non-fast-forward', 'fetch first', 'contains commits that are not present locally'],
    scenario: 'diverged',
  },
  {
    applies: (action) => isBranchAction(action) || isTagAction(action) || action === 'stash-branch',
    phrases: ['a branch named', 'a tag named', 'tag already exists', 'reference already exists', 'already exists'],
    scenario: 'already-exists',
  },
  {
    applies: isBranchAction,
    phrases: ['checked out at', 'cannot delete branch', 'cannot rename the current branch', 'cannot rename branch'],
    scenario: 'current-branch',
  },
  { applies: oneOf('branch-delete'), phrases: ['not fully merged', 'is not fully merged'], scenario: 'not-merged' },
  {
    applies: isWorktreeAction,
    phrases: [
      'already checked out',
      'already locked',
      'contains modified or untracked files',
      'cannot remove main working tree',
      'main working tree',
      'already exists',
      'is locked',
      'is busy',
    ],
    scenario: 'worktree-busy',
  },
];

/** The bridge test compares case-insensitively on both sides. */
function isBridgeMessage(lowered: string): boolean {
  return [BRIDGE_UNAVAILABLE_MESSAGE, BRIDGE_GLOBAL_NAME, "reading 'invoke'", 'reading "invoke"'].some((needle) => lowered.includes(needle.toLowerCase()));
}

export function classifyFailure(action: RepoActionId, message: string): RecoveryScenario {
  const lowered = message.toLowerCase();
  if (lowered && isBridgeMessage(lowered)) return 'bridge';
  const rule = RULES.find((candidate) => candidate.applies(action) && candidate.phrases.some((phrase) => lowered.includes(phrase)));
  return rule?.scenario ?? 'generic';
}

/** The name without "refs/heads/", "refs/remotes/" or "refs/tags/"; long commit ids cut to 7 digits. */
export function shortRef(ref: string | null | undefined): string | undefined {
  if (!ref) return undefined;
  const name = ref.replace(/^refs\/(?:heads|remotes|tags)\//, '');
  if (name.length > 12 && /^[0-9a-f]{7,40}$/i.test(name)) return name.slice(0, 7);
  return name;
}
