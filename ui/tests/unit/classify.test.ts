import { createServer, type Server } from 'node:http';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BRIDGE_UNAVAILABLE_MESSAGE } from '../../src/bridge/bridge';
import type { RepoActionId } from '../../src/shared/recovery/actions';
import { buildActionRecovery } from '../../src/shared/recovery/buildRecovery';
import { classifyFailure, shortRef, type RecoveryScenario } from '../../src/shared/recovery/classify';
import { createGitSandbox, type GitSandbox } from './gitFixture';

let git: GitSandbox;
let unauthorized: Server;
let unauthorizedPort = 0;
const errors = new Map<string, string>();

async function capture(): Promise<void> {
  const base = await git.repo('base');

  errors.set('not a repository', await git.fail(git.root, 'status'));

  const noIdentity = await git.repo('no-identity');
  git.write(join(noIdentity, 'file.txt'), 'two\n');
  await git.ok(noIdentity, 'add', 'file.txt');
  await git.ok(noIdentity, 'config', 'user.useConfigOnly', 'true');
  errors.set('identity unknown', await git.fail(noIdentity, 'commit', '-m', 'x'));

  errors.set('nothing to commit', await git.fail(base, '-c', 'user.name=T', '-c', 'user.email=t@e.test', 'commit', '-m', 'x'));

  const hooked = await git.repo('hooked');
  git.write(join(hooked, '.git', 'hooks', 'pre-commit'), '#!/bin/sh\necho "pre-commit: trailing whitespace in file.txt" >&2\nexit 1\n', true);
  git.write(join(hooked, 'file.txt'), 'two \n');
  await git.ok(hooked, 'add', 'file.txt');
  errors.set('failing pre-commit hook', await git.fail(hooked, '-c', 'user.name=T', '-c', 'user.email=t@e.test', 'commit', '-m', 'x'));

  const conflicted = await git.repo('conflicted');
  await git.ok(conflicted, 'checkout', '-q', '-b', 'feature');
  git.write(join(conflicted, 'file.txt'), 'feature\n');
  await git.ok(conflicted, 'commit', '-q', '-am', 'feature');
  await git.ok(conflicted, 'checkout', '-q', 'main');
  git.write(join(conflicted, 'file.txt'), 'main\n');
  await git.ok(conflicted, 'commit', '-q', '-am', 'main');
  errors.set('merge conflict', await git.fail(conflicted, '-c', 'user.name=T', '-c', 'user.email=t@e.test', 'merge', 'feature'));

  const dirty = await git.repo('dirty');
  await git.ok(dirty, 'checkout', '-q', '-b', 'other');
  git.write(join(dirty, 'file.txt'), 'other\n');
  await git.ok(dirty, 'commit', '-q', '-am', 'other');
  await git.ok(dirty, 'checkout', '-q', 'main');
  git.write(join(dirty, 'file.txt'), 'local edit\n');
  errors.set('checkout overwrite', await git.fail(dirty, 'checkout', 'other'));

  errors.set('unknown revision', await git.fail(base, 'reset', '--hard', 'no-such-revision'));

  const bare = join(git.root, 'remote.git');
  await git.ok(git.root, 'init', '-q', '--bare', bare);
  const tracking = await git.repo('tracking');
  await git.ok(tracking, 'remote', 'add', 'origin', bare);
  await git.ok(tracking, 'checkout', '-q', '-b', 'topic');
  errors.set('no upstream', await git.fail(tracking, 'push'));

  const branches = await git.repo('branches');
  await git.ok(branches, 'checkout', '-q', '-b', 'topic-work');
  git.write(join(branches, 'file.txt'), 'topic-work\n');
  await git.ok(branches, 'commit', '-q', '-am', 'topic-work');
  await git.ok(branches, 'checkout', '-q', 'main');
  errors.set('branch not fully merged', await git.fail(branches, 'branch', '-d', 'topic-work'));
  errors.set('branch exists', await git.fail(branches, 'branch', 'topic-work'));
  await git.ok(branches, 'tag', 'v1');
  errors.set('tag exists', await git.fail(branches, 'tag', 'v1'));
  await git.ok(branches, 'worktree', 'add', '-q', join(git.root, 'elsewhere'), 'topic-work');
  errors.set('branch checked out elsewhere (delete)', await git.fail(branches, 'branch', '-D', 'topic-work'));
  errors.set('branch checked out elsewhere (worktree)', await git.fail(branches, 'worktree', 'add', join(git.root, 'again'), 'topic-work'));

  errors.set('401', await git.fail(git.root, 'ls-remote', `http://127.0.0.1:${unauthorizedPort}/repo.git`));

  const closed = createServer();
  await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', resolve));
  const closedPort = (closed.address() as { port: number }).port;
  await new Promise((resolve) => closed.close(resolve));
  errors.set('closed port', await git.fail(git.root, 'ls-remote', `http://127.0.0.1:${closedPort}/repo.git`));
}

beforeAll(async () => {
  git = createGitSandbox();
  unauthorized = createServer((_request, response) => {
    response.writeHead(401, { 'WWW-Authenticate': 'Basic realm="ostrel-test"' });
    response.end('unauthorized');
  });
  await new Promise<void>((resolve) => unauthorized.listen(0, '127.0.0.1', resolve));
  unauthorizedPort = (unauthorized.address() as { port: number }).port;
  await capture();
});

afterAll(async () => {
  await new Promise((resolve) => unauthorized.close(resolve));
  git.dispose();
});

describe('classifier on real git errors', () => {
  it.each<[string, RepoActionId, RecoveryScenario]>([
    ['not a repository', 'repo-open', 'invalid-repo'],
    ['not a repository', 'fetch', 'generic'],
    ['identity unknown', 'commit', 'missing-identity'],
    ['nothing to commit', 'commit', 'nothing-to-commit'],
    ['failing pre-commit hook', 'commit', 'hook-failed'],
    ['merge conflict', 'merge', 'conflict'],
    ['checkout overwrite', 'checkout', 'overwritten'],
    ['unknown revision', 'reset', 'missing-target'],
    ['no upstream', 'push', 'missing-upstream'],
    ['branch not fully merged', 'branch-delete', 'not-merged'],
    ['branch exists', 'branch-create', 'already-exists'],
    ['tag exists', 'tag-create', 'already-exists'],
    ['branch checked out elsewhere (delete)', 'branch-delete', 'current-branch'],
    ['branch checked out elsewhere (worktree)', 'worktree-create', 'worktree-busy'],
    ['401', 'fetch', 'auth'],
    ['closed port', 'fetch', 'network'],
  ])('%s during %s is %s', (errorName, action, scenario) => {
    const text = errors.get(errorName);
    expect(text, errorName).toBeTruthy();
    expect(buildActionRecovery({ action, error: `Error: ${text}` }).scenario, text).toBe(scenario);
  });
});

describe('classifier rules', () => {
  it.each<[string, RepoActionId, string, RecoveryScenario]>([
    ['policy comes first', 'commit', 'blocked by repository policy: conflict', 'policy'],
    ['hook before conflict', 'commit', 'pre-commit reported a conflict marker', 'hook-failed'],
    ['already exists on clone', 'repo-clone', "destination path 'x' already exists and is not an empty directory", 'already-exists'],
    ['already exists on a branch', 'branch-create', 'reference already exists', 'already-exists'],
    ['already exists on a worktree', 'worktree-create', "'../x' already exists", 'worktree-busy'],
    ['already exists on a tag delete', 'tag-delete', 'already exists', 'already-exists'],
    ['stale patch on a path action', 'stage', 'error: patch failed: file.txt:1', 'stale-patch'],
    ['patch text elsewhere is generic', 'merge', 'error: patch failed: file.txt:1', 'generic'],
    ['diverged', 'pull', 'hint: Your branch has diverged from origin/main', 'diverged'],
    ['bridge message in any case', 'push', BRIDGE_UNAVAILABLE_MESSAGE, 'bridge'],
    ['bridge global name', 'push', 'window.__OSTREL_BRIDGE__ is undefined', 'bridge'],
    ['missing invoke', 'push', "Cannot read properties of undefined (reading 'invoke')", 'bridge'],
    ['nothing matches', 'fetch', 'something unexpected', 'generic'],
  ])('%s', (_name, action, message, scenario) => {
    expect(classifyFailure(action, message)).toBe(scenario);
  });

  it('drops a leading "Error:" from the "Git says" row', () => {
    const spec = buildActionRecovery({ action: 'repo-open', error: 'Error:   fatal: not a git repository (or any parent)' });
    expect(spec.scenario).toBe('invalid-repo');
    expect(spec.details.at(-1)).toEqual({ label: 'Git says', value: 'fatal: not a git repository (or any parent)' });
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
