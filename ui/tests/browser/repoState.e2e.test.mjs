// The repository-state stores on the real core (through the relay), against git on the same
// repository: status from the stream, history pages, operations on HEAD, stashes, worktrees and
// the network operations on file:// remotes.
import assert from 'node:assert/strict';
import { renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS } from './browser.mjs';
import { freePort } from './relay.mjs';
import {
  commitFile,
  eventually,
  expectStatusMatchesGit,
  forkBranch,
  harnessSkip,
  importCommits,
  makeRepo,
  openRepo,
  realIds,
  statusLines,
  useStack,
  writeFiles,
} from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

describe('repository state on the real core', { skip }, () => {
  useStack({}, started);

  it('the status store follows outside edits: modify, add, stage, delete, rename, conflict', async () => {
    const repo = makeRepo(relay, 'status', { 'a.txt': 'a\n', 'b.txt': 'b\n', 'c.txt': 'c\n', 'd.txt': 'd\n', 'src/e.txt': 'e\n' });
    const page = await stack.openStores();
    await openRepo(page, repo);
    await expectStatusMatchesGit(page, relay, repo);

    const steps = [
      ['modify', () => writeFiles(repo, { 'a.txt': 'a changed\n' })],
      ['add', () => writeFiles(repo, { 'new dir/n "quoted".txt': 'n\n', 'x.txt': 'x\n' })],
      ['stage', () => relay.git(repo, ['add', '--', 'a.txt', 'x.txt'])],
      ['modify after staging', () => writeFiles(repo, { 'a.txt': 'a changed twice\n' })],
      ['delete', () => rmSync(join(repo, 'b.txt'))],
      ['rename', () => relay.git(repo, ['mv', 'c.txt', 'c-renamed.txt'])],
      ['rename outside git', () => renameSync(join(repo, 'src/e.txt'), join(repo, 'src/f.txt'))],
    ];
    for (const [, step] of steps) {
      step();
      await expectStatusMatchesGit(page, relay, repo);
    }

    // A conflict: both sides change d.txt.
    relay.git(repo, ['stash', 'push', '-q', '--include-untracked']);
    forkBranch(relay, repo, 'side', ['d.txt', 'side\n'], ['d.txt', 'main\n']);
    relay.git(repo, ['merge', 'side'], { allowFailure: true });
    await expectStatusMatchesGit(page, relay, repo);
    const view = await page.evaluate(() => window.stores.views.status());
    assert.ok(view.changes.some((record) => record.path === 'd.txt' && record.conflicted));
  });

  it('switching A to B, cleaning A outside, and back to A shows A clean', async () => {
    const a = makeRepo(relay, 'switch-a');
    const b = makeRepo(relay, 'switch-b');
    writeFiles(a, { 'README.md': 'dirty\n', 'extra.txt': 'x\n' });
    const page = await stack.openStores();
    await openRepo(page, a);
    await expectStatusMatchesGit(page, relay, a);
    assert.equal(statusLines(await page.evaluate(() => window.stores.views.status())).length, 2);

    await openRepo(page, b);
    await expectStatusMatchesGit(page, relay, b);
    relay.git(a, ['checkout', '-q', '--', 'README.md']);
    rmSync(join(a, 'extra.txt'));

    await openRepo(page, a);
    const shown = await eventually(
      () => page.evaluate(() => window.stores.views.status()),
      (view) => view.changes.length === 0,
    );
    assert.deepEqual(statusLines(shown), []);
    // Later edits still arrive on the new subscription.
    writeFiles(a, { 'later.txt': 'l\n' });
    await expectStatusMatchesGit(page, relay, a);
  });
  it('history for all refs and for one branch, loaded to the end, and an outside commit', async () => {
    const repo = relay.tempDir('history');
    relay.git(repo, ['init', '-q', '-b', 'main']);
    importCommits(relay, repo, 230);
    const fork = relay.git(repo, ['rev-parse', 'main~130']).trim();
    importCommits(relay, repo, 40, { branch: 'side', from: fork, prefix: 's', start: 1_700_100_000 });
    relay.git(repo, ['reset', '-q', '--hard', 'main']);
    const page = await stack.openStores();
    await openRepo(page, repo);

    const loadAll = async () => {
      let view = await eventually(
        () => page.evaluate(() => window.stores.views.history()),
        (v) => !v.loading && v.ids.length > 0,
      );
      assert.equal(view.error, null);
      while (view.hasMore) {
        const before = realIds(view).length;
        await page.evaluate(() => window.stores.history.getState().loadMore());
        view = await page.evaluate(() => window.stores.views.history());
        assert.equal(view.error, null);
        if (realIds(view).length === before) break;
      }
      return view;
    };
    const logOf = (args) =>
      relay
        .git(repo, ['log', ...args, '--format=%H %P'])
        .trim()
        .split('\n');
    const linesOf = (view) => view.ids.map((id, i) => [id, ...view.parents[i]].join(' ')).filter((line) => !line.startsWith('WIP_NODE'));

    const all = await loadAll();
    assert.equal(all.hasMore, false);
    assert.equal(new Set(realIds(all)).size, realIds(all).length, 'no commit listed twice');
    assert.deepEqual([...linesOf(all)].sort(), [...logOf(['--all'])].sort());

    await page.evaluate(() => window.stores.history.getState().setRevision('main'));
    const main = await loadAll();
    assert.deepEqual(linesOf(main), logOf(['main']));

    const outside = commitFile(relay, repo, 'outside.txt', 'o\n', 'outside commit');
    const shown = await eventually(
      () => page.evaluate(() => window.stores.views.history()),
      (v) => v.ids.includes(outside),
    );
    assert.equal(realIds(shown)[0], outside);
  });
  it('stash operations refuse a position that an outside stash moved; worktrees follow git', async () => {
    const repo = makeRepo(relay, 'stash', { 'a.txt': 'a\n' });
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const stashList = () => relay.git(repo, ['stash', 'list', '--format=%gs']).trim();

    writeFiles(repo, { 'a.txt': 'first\n', 'u.txt': 'untracked\n' });
    await page.evaluate((id) => window.stores.stashes.getState().create(id, 'first work', true), repoId);
    assert.match(stashList(), /first work/);
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '', 'tracked and untracked work stashed');
    await page.evaluate((id) => window.stores.stashes.getState().load(id), repoId);
    const chosen = await page.evaluate(() => window.stores.stashes.getState().stashes[0].id);

    // Meanwhile an outside stash takes position 0.
    writeFiles(repo, { 'a.txt': 'outside\n' });
    relay.git(repo, ['stash', 'push', '-q', '-m', 'outside work']);
    const before = stashList();
    const refused = await page.evaluate(
      ([id, stash]) =>
        window.stores.stashes
          .getState()
          .drop(id, 0, stash)
          .then(
            () => null,
            (error) => String(error?.message ?? error),
          ),
      [repoId, chosen],
    );
    assert.match(refused ?? '', /no longer the stash you chose/);
    assert.equal(stashList(), before, 'nothing dropped');
    const reloaded = await page.evaluate(() => window.stores.stashes.getState().stashes.map((stash) => stash.id));
    assert.equal(reloaded[1], chosen, 'the list was reloaded');

    // At its new position the chosen stash pops.
    await page.evaluate(([id, stash]) => window.stores.stashes.getState().pop(id, 1, stash), [repoId, chosen]);
    assert.doesNotMatch(stashList(), /first work/);
    assert.match(stashList(), /outside work/);
    assert.equal(relay.git(repo, ['show', ':a.txt']).trim(), 'a', 'index untouched');
    assert.match(relay.git(repo, ['status', '--porcelain', '--untracked-files=all']), /u\.txt/);

    // Worktrees.
    const tree = join(relay.tempDir('worktree'), 'wt');
    await page.evaluate(
      ([id, path]) => {
        window.stores.worktrees.getState().load(id);
        return window.stores.worktrees.getState().create({ path, branch: 'wt-branch', createBranch: true });
      },
      [repoId, tree],
    );
    const listed = () =>
      relay
        .git(repo, ['worktree', 'list', '--porcelain'])
        .split('\n')
        .filter((line) => line.startsWith('worktree '))
        .map((line) => line.slice(9));
    assert.ok(listed().includes(tree));
    const shownPaths = await eventually(
      () => page.evaluate(() => window.stores.worktrees.getState().items.map((item) => item.path)),
      (paths) => paths.includes(tree),
    );
    assert.ok(shownPaths.includes(tree));
    await page.evaluate((path) => window.stores.worktrees.getState().remove(path, false), tree);
    assert.ok(!listed().includes(tree));
  });

  it('fetch, pull and push with a file:// remote; a diverged push; a closed port', async () => {
    const bare = relay.tempDir('remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    const repo = makeRepo(relay, 'sync', { 'a.txt': 'a\n' });
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', '-u', 'origin', 'main']);

    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const remoteMain = () => relay.git(repo, ['ls-remote', 'origin', 'refs/heads/main']).split('\t')[0];

    // Push a local commit.
    const local = commitFile(relay, repo, 'b.txt', 'b\n');
    await page.evaluate((id) => window.stores.sync.getState().push(id, { remote: 'origin', branch: 'main' }), repoId);
    assert.equal(remoteMain(), local);

    // Someone else pushes; fetch shows us behind, pull brings it.
    const other = relay.tempDir('other');
    relay.git(other, ['clone', '-q', `file://${bare}`, '.']);
    const theirs = commitFile(relay, other, 'c.txt', 'c\n');
    relay.git(other, ['push', '-q', 'origin', 'main']);
    await page.evaluate((id) => window.stores.sync.getState().fetch(id), repoId);
    const counts = () => relay.git(repo, ['rev-list', '--left-right', '--count', 'main...origin/main']).trim().split(/\s+/).map(Number);
    assert.deepEqual(counts(), [0, 1]);
    const behind = await eventually(
      () => page.evaluate(() => window.stores.sync.getState().behind),
      (value) => value === 1,
    );
    assert.equal(behind, 1);
    await page.evaluate((id) => window.stores.sync.getState().pull(id), repoId);
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), theirs);

    // Diverged: both sides commit, our push is refused and offers to fetch first.
    commitFile(relay, other, 'd.txt', 'd\n');
    relay.git(other, ['push', '-q', 'origin', 'main']);
    commitFile(relay, repo, 'e.txt', 'e\n');
    const pushed = remoteMain();
    const failure = await page.evaluate(
      (id) =>
        window.stores.sync
          .getState()
          .push(id, { remote: 'origin', branch: 'main' })
          .then(
            () => null,
            (e) => String(e?.message ?? e),
          ),
      repoId,
    );
    assert.ok(failure, 'the diverged push fails');
    assert.equal(remoteMain(), pushed, 'the remote is untouched');
    const diverged = await page.evaluate(() => window.stores.views.recovery());
    assert.equal(diverged.spec.scenario, 'diverged', diverged.spec.errorMessage);
    // The offered fetch brings the remote's side in: both sides one commit ahead.
    const fetched = await page.evaluate(() =>
      window.stores.recovery
        .getState()
        .spec.actions.find((action) => action.id === 'fetch-and-refresh-push')
        .run()
        .then(
          () => null,
          (e) => String(e?.message ?? e),
        ),
    );
    assert.equal(fetched, null);
    assert.deepEqual(counts(), [1, 1]);
    await page.evaluate(() => window.stores.recovery.getState().close());

    // A closed loopback port stands for an unreachable server.
    const port = await freePort();
    relay.git(repo, ['remote', 'add', 'down', `http://127.0.0.1:${port}/repo.git`]);
    const down = await page.evaluate(
      (id) =>
        window.stores.sync
          .getState()
          .fetchRemote(id, 'down')
          .then(
            () => null,
            (e) => String(e?.message ?? e),
          ),
      repoId,
    );
    assert.ok(down, 'the fetch fails');
    const network = await page.evaluate(() => window.stores.views.recovery());
    assert.equal(network.spec.scenario, 'network');
    assert.ok(network.spec.actions.length > 0, 'a way forward is offered');
  });

  it('commit details, the tree listing and a patch from hunks agree with git', async () => {
    const repo = makeRepo(relay, 'details', { 'src/a.txt': 'one\ntwo\nthree\n', 'b.txt': 'b\n', 'gone.txt': 'g\n' });
    writeFiles(repo, { 'src/a.txt': 'one\n2\nthree\nfour\n', 'src/new.txt': 'n\n' });
    relay.git(repo, ['rm', '-q', 'gone.txt']);
    relay.git(repo, ['add', '-A']);
    relay.git(repo, ['commit', '-q', '-m', 'second']);
    const head = relay.git(repo, ['rev-parse', 'HEAD']).trim();
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);

    await page.evaluate(([id, commit]) => window.stores.details.getState().loadDetails(id, commit), [repoId, head]);
    const changes = await page.evaluate(() =>
      window.stores.details.getState().changes.map(({ path, additions, deletions }) => `${additions}\t${deletions}\t${path}`),
    );
    const numstat = relay.git(repo, ['show', '--numstat', '--format=', head]).trim().split('\n');
    assert.deepEqual([...changes].sort(), [...numstat].sort());

    await page.evaluate(([id, commit]) => window.stores.details.getState().loadTree(id, commit, ''), [repoId, head]);
    const entries = await page.evaluate(() => window.stores.details.getState().treeEntries.map((entry) => entry.path ?? entry.name));
    const lsTree = relay.git(repo, ['ls-tree', '--name-only', head]).trim().split('\n');
    assert.deepEqual([...entries].sort(), [...lsTree].sort());

    // The patch built from the application's hunks of parent..HEAD is exactly that change: it
    // applies in reverse to HEAD's index.
    const parent = relay.git(repo, ['rev-parse', 'HEAD~1']).trim();
    const diff = await page.evaluate(
      ([id, oldSha, newSha]) => window.__OSTREL_BRIDGE__.invoke('rpc_diff_get', { repoId: id, path: 'src/a.txt', oldSha, newSha }),
      [repoId, parent, head],
    );
    const patch = await page.evaluate((hunks) => window.stores.textHunksToPatch(hunks), diff?.hunks ?? []);
    assert.ok(patch.length > 0, 'hunks came back');
    relay.git(repo, ['apply', '--check', '--reverse', '--cached', '-'], { input: `--- a/src/a.txt\n+++ b/src/a.txt\n${patch}` });
  });
  it('checkout over local changes, then stash and retry or discard and retry', async () => {
    const repo = makeRepo(relay, 'checkout', { 'a.txt': 'base\n' });
    const { tip: topic } = forkBranch(relay, repo, 'topic', ['a.txt', 'topic\n']);
    const page = await stack.openStores();
    // With auto-stash on, the application carries the work over itself; the refusal needs it off.
    await page.evaluate(() => window.stores.layout.getState().actions.setAutoStashEnabled(false));
    await openRepo(page, repo);
    const run = (id) =>
      page.evaluate(async (actionId) => {
        const action = window.stores.recovery.getState().spec?.actions?.find((candidate) => candidate.id === actionId);
        if (!action) return `no action ${actionId}`;
        return action.run().then(
          () => null,
          (error) => String(error?.message ?? error),
        );
      }, id);
    const checkout = (target) =>
      page.evaluate(
        (ref) =>
          window.stores.repo
            .getState()
            .checkout(ref)
            .then(
              () => null,
              (e) => String(e?.message ?? e),
            ),
        target,
      );

    // Local work that the checkout would overwrite, plus an untracked file.
    writeFiles(repo, { 'a.txt': 'local work\n', 'notes.txt': 'untracked\n' });
    assert.ok(await checkout('refs/heads/topic'), 'the checkout is refused');
    assert.equal(relay.git(repo, ['rev-parse', '--abbrev-ref', 'HEAD']).trim(), 'main');
    const offered = await page.evaluate(() => window.stores.views.recovery());
    assert.deepEqual(
      offered.spec.actions.map((action) => action.id),
      ['stash-and-checkout', 'discard-and-checkout'],
    );

    assert.equal(await run('stash-and-checkout'), null);
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), topic);
    assert.equal(
      relay
        .git(repo, ['stash', 'list', '--format=%gs'])
        .trim()
        .split('\n')[0]
        .replace(/^On main: /, ''),
      'Ostrel safety stash before checkout topic',
    );
    assert.match(relay.git(repo, ['stash', 'show', '--include-untracked', '--name-only', 'stash@{0}']), /notes\.txt/);
    // The stream may still carry the old head for a moment; it settles on the new one.
    const head = await eventually(
      () => page.evaluate(() => window.stores.repo.getState().head),
      (value) => value === 'refs/heads/topic',
    );
    assert.equal(head, 'refs/heads/topic');

    // Back on main with new local work: discard and retry.
    relay.git(repo, ['checkout', '-q', 'main']);
    writeFiles(repo, { 'a.txt': 'more local work\n', 'scratch.txt': 'x\n' });
    // Discarding takes the paths the workspace lists, so it must show the new work first, as a
    // person would see it before choosing to discard it.
    await expectStatusMatchesGit(page, relay, repo);
    await page.evaluate(() => window.stores.recovery.getState().close());
    assert.ok(await checkout('refs/heads/topic'));
    const stashes = relay.git(repo, ['stash', 'list']);
    assert.equal(await run('discard-and-checkout'), null);
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), topic);
    assert.equal(relay.git(repo, ['status', '--porcelain', '--untracked-files=all']).trim(), '', 'tracked and untracked work gone');
    assert.equal(relay.git(repo, ['stash', 'list']), stashes, 'no stash made');
    await expectStatusMatchesGit(page, relay, repo);
  });

  it('reset behind a safety stash, batch cherry-pick, force delete of an unmerged branch, a tag checkout', async () => {
    const repo = makeRepo(relay, 'operations', { 'a.txt': 'a\n' });
    const first = commitFile(relay, repo, 'b.txt', 'b\n');
    const second = commitFile(relay, repo, 'c.txt', 'c\n');
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const stashCount = () => relay.git(repo, ['stash', 'list']).trim().split('\n').filter(Boolean).length;

    // Clean tree: no stash.
    await page.evaluate((target) => window.stores.repo.getState().resetToCommit(target, 'hard', { createSafetyStash: true }), first);
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), first);
    assert.equal(stashCount(), 0);

    // Dirty tree: the work is stashed first.
    writeFiles(repo, { 'a.txt': 'dirty\n' });
    await expectStatusMatchesGit(page, relay, repo);
    await page.evaluate(() => window.stores.repo.getState().resetToCommit('HEAD~1', 'hard', { createSafetyStash: true, targetLabel: 'refs/heads/main' }));
    assert.equal(stashCount(), 1);
    assert.match(relay.git(repo, ['stash', 'list', '--format=%gs']), /Ostrel safety stash before hard reset main/);
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');

    // Both commits back, in the order given.
    await page.evaluate((commits) => window.stores.repo.getState().cherryPickBatch(commits), [first, second]);
    assert.deepEqual(relay.git(repo, ['log', '--format=%s', '-3']).trim().split('\n'), ['change c.txt', 'change b.txt', 'initial']);

    // An unmerged branch: plain delete refused, the offered force delete removes it.
    relay.git(repo, ['checkout', '-q', '-b', 'unmerged']);
    commitFile(relay, repo, 'u.txt', 'u\n');
    relay.git(repo, ['checkout', '-q', 'main']);
    await page.evaluate(
      (id) =>
        window.stores.branches
          .getState()
          .remove(id, 'unmerged')
          .catch(() => {}),
      repoId,
    );
    assert.match(relay.git(repo, ['branch', '--list', 'unmerged']), /unmerged/);
    const force = await page.evaluate(() =>
      window.stores.recovery
        .getState()
        .spec?.actions?.find((action) => action.id === 'force-delete-branch')
        ?.run()
        .then(() => 'ran'),
    );
    assert.equal(force, 'ran');
    assert.equal(relay.git(repo, ['branch', '--list', 'unmerged']).trim(), '');

    // A tag checks out detached through the session store.
    relay.git(repo, ['tag', 'v1', first]);
    await page.evaluate(() => window.stores.branches.getState().load(window.stores.repo.getState().repoId));
    await page.evaluate(() => window.stores.recovery.getState().close());
    await page.evaluate(() => window.stores.repo.getState().checkout('refs/tags/v1'));
    assert.equal(relay.git(repo, ['rev-parse', 'HEAD']).trim(), first);
    assert.equal(relay.git(repo, ['symbolic-ref', '-q', 'HEAD'], { allowFailure: true }).status, 1, 'detached');
  });
});
