import { describe, expect, it } from 'vitest';
import { BRIDGE_UNAVAILABLE_MESSAGE, callCommand, CommandError } from '../../src/bridge/bridge';
import type { RepoActionId } from '../../src/shared/recovery/actions';
import { buildActionRecovery } from '../../src/shared/recovery/buildRecovery';
import { classifyFailure, shortRef, type RecoveryScenario } from '../../src/shared/recovery/classify';
import { isConflictError, isOverwriteError } from '../../src/shared/recovery/failureKinds';
import { installFakeBridge } from './fakeBridge';

// The failure as the application rejects with it: {code, message, reason}.
const failure = (code: string, reason: string | null, message = 'git said something') => ({ code, message, reason });

describe('recovery by reason and action', () => {
  it.each<[string | null, RepoActionId, RecoveryScenario]>([
    ['POLICY_BLOCKED', 'commit', 'policy'],
    ['POLICY_BLOCKED', 'push', 'policy'],
    ['NOT_A_REPOSITORY', 'repo-open', 'invalid-repo'],
    ['NOT_A_REPOSITORY', 'repo-clone', 'invalid-repo'],
    ['NOT_A_REPOSITORY', 'fetch', 'generic'],
    ['ALREADY_EXISTS', 'repo-clone', 'already-exists'],
    ['ALREADY_EXISTS', 'remote-add', 'already-exists'],
    ['ALREADY_EXISTS', 'branch-create', 'already-exists'],
    ['ALREADY_EXISTS', 'tag-create', 'already-exists'],
    ['ALREADY_EXISTS', 'stash-branch', 'already-exists'],
    ['ALREADY_EXISTS', 'worktree-create', 'worktree-busy'],
    ['ALREADY_EXISTS', 'merge', 'generic'],
    ['MISSING_IDENTITY', 'commit', 'missing-identity'],
    ['MISSING_IDENTITY', 'merge', 'generic'],
    ['SIGNING_FAILED', 'commit', 'signing'],
    ['NOTHING_TO_COMMIT', 'commit', 'nothing-to-commit'],
    ['HOOK_FAILED', 'commit', 'hook-failed'],
    ['CONFLICT', 'merge', 'conflict'],
    ['CONFLICT', 'stash-apply', 'conflict'],
    ['PATCH_REJECTED', 'stage', 'stale-patch'],
    ['PATCH_REJECTED', 'merge', 'generic'],
    ['WOULD_OVERWRITE', 'checkout', 'overwritten'],
    ['TARGET_NOT_FOUND', 'reset', 'missing-target'],
    ['NO_UPSTREAM', 'push', 'missing-upstream'],
    ['AUTH_FAILED', 'fetch', 'auth'],
    ['NETWORK', 'fetch', 'network'],
    ['NON_FAST_FORWARD', 'push', 'diverged'],
    ['NON_FAST_FORWARD', 'pull', 'diverged'],
    ['BRANCH_IN_USE', 'branch-delete', 'current-branch'],
    ['BRANCH_IN_USE', 'worktree-create', 'worktree-busy'],
    ['BRANCH_IN_USE', 'merge', 'generic'],
    ['NOT_MERGED', 'branch-delete', 'not-merged'],
    ['WORKTREE_BUSY', 'worktree-delete', 'worktree-busy'],
    ['WORKTREE_BUSY', 'branch-delete', 'generic'],
    ['SOMETHING_NEW', 'merge', 'generic'],
    [null, 'merge', 'generic'],
  ])('%s during %s is %s', (reason, action, scenario) => {
    expect(buildActionRecovery({ action, error: failure('Internal', reason) }).scenario).toBe(scenario);
  });

  it('reads the code where no reason came', () => {
    expect(classifyFailure('branch-create', { code: 'AlreadyExists', message: 'x' })).toBe('already-exists');
    expect(classifyFailure('fetch', { code: 'Unauthenticated', message: 'x' })).toBe('auth');
    expect(classifyFailure('fetch', { code: 'Internal', message: 'x' })).toBe('generic');
  });

  it('never reads the words of the message', () => {
    const words = 'CONFLICT (content): Merge conflict in a.txt; would be overwritten; non-fast-forward';
    expect(buildActionRecovery({ action: 'merge', error: words }).scenario).toBe('generic');
    expect(buildActionRecovery({ action: 'merge', error: failure('Internal', null, words) }).scenario).toBe('generic');
    expect(isConflictError(words)).toBe(false);
    expect(isConflictError(failure('Aborted', 'CONFLICT'))).toBe(true);
    expect(isConflictError(new CommandError('Aborted', 'x', 'CONFLICT'))).toBe(true);
    expect(isOverwriteError(failure('Internal', 'WOULD_OVERWRITE'))).toBe(true);
    expect(isOverwriteError(failure('Internal', 'CONFLICT'))).toBe(false);
  });

  it('chooses by the code and reason the application answered, whoever in it refused', async () => {
    const bridge = installFakeBridge();
    const cases: Array<[string, ReturnType<typeof failure>, RepoActionId, RecoveryScenario]> = [
      // The application's own patch check: git refused the patch.
      ['rpc_apply_patch', failure('FailedPrecondition', 'PATCH_REJECTED', 'patch does not apply cleanly: a.txt'), 'stage', 'stale-patch'],
      // A peer that refused the token, told by its HTTP status.
      ['rpc_forge_accounts_test', failure('Unauthenticated', null, 'HTTP error: 401 Unauthorized'), 'fetch', 'auth'],
      // A refusal of the arguments has no way out of its own.
      ['rpc_repo_create_branch', failure('InvalidArgument', null, 'Branch name is required'), 'branch-create', 'generic'],
    ];
    for (const [command, answered, action, scenario] of cases) {
      bridge.reply(command, () => {
        throw answered;
      });
      const error = await callCommand(command, {}).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CommandError);
      const spec = buildActionRecovery({ action, error });
      expect(spec.scenario).toBe(scenario);
      expect(spec.errorMessage).toBe(answered.message);
    }
    // A command the application does not know is refused with a code too.
    const unknown = await callCommand('rpc_not_there', {}).catch((e: unknown) => e);
    expect(unknown).toMatchObject({ code: 'Unimplemented', message: 'Command rpc_not_there not found' });
  });

  it.each([
    ['bridge message', BRIDGE_UNAVAILABLE_MESSAGE],
    ['bridge global name', 'window.__OSTREL_BRIDGE__ is undefined'],
    ['missing invoke', "Cannot read properties of undefined (reading 'invoke')"],
  ])('a missing bridge is told apart: %s', (_name, message) => {
    expect(buildActionRecovery({ action: 'push', error: new Error(message) }).scenario).toBe('bridge');
  });

  it('shows the message, without a leading "Error:", in the "Git says" row', () => {
    const spec = buildActionRecovery({ action: 'repo-open', error: failure('Internal', 'NOT_A_REPOSITORY', 'Error:   fatal: not a git repository') });
    expect(spec.scenario).toBe('invalid-repo');
    expect(spec.details.at(-1)).toEqual({ label: 'Git says', value: 'fatal: not a git repository' });
    expect(spec.errorMessage).toBe('fatal: not a git repository');
    expect(buildActionRecovery({ action: 'fetch', error: undefined }).errorMessage).toBe('Unknown error');
  });
});

describe('short reference forms', () => {
  it.each<[string | undefined, string | undefined]>([
    ['refs/heads/main', 'main'],
    ['refs/remotes/origin/main', 'origin/main'],
    ['refs/tags/v1.0', 'v1.0'],
    ['a'.repeat(40), 'aaaaaaa'],
    ['ABCDEF0123456', 'ABCDEF0'],
    ['abcdef0123', 'abcdef0123'],
    ['feature/abcdef0123456', 'feature/abcdef0123456'],
    [undefined, undefined],
    ['', undefined],
  ])('%s -> %s', (ref, expected) => {
    expect(shortRef(ref)).toBe(expected);
  });
});
