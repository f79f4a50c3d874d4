// The repository-state stores on the real core (through the relay), against git on the same
// repository: status from the stream, history pages, operations on HEAD, stashes, worktrees and
// the network operations on file:// remotes.
import assert from 'node:assert/strict';
import { renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { HARNESS_MISSING, freePort, harnessProgram } from './relay.mjs';
import { commitFile, eventually, expectStatusMatchesGit, importCommits, makeRepo, openRepo, realIds, startStack, statusLines, writeFiles } from './relayPage.mjs';

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: 180_000 }, fn);

let stack;
let relay;

describe('repository state on the real core', { skip }, () => {
  before(async () => {
    stack = await startStack();
    relay = stack.relay;
  });
  after(async () => {
    await stack?.close();
  });
  afterEach(async () => {
    await stack.closePages();
  });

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
    relay.git(repo, ['checkout', '-q', '-b', 'side']);
    commitFile(relay, repo, 'd.txt', 'side\n');
    relay.git(repo, ['checkout', '-q', 'main']);
    commitFile(relay, repo, 'd.txt', 'main\n');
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
      let view = await eventually(() => page.evaluate(() => window.stores.views.history()), (v) => !v.loading && v.ids.length > 0);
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
    const logOf = (args) => relay.git(repo, ['log', ...args, '--format=%H %P']).trim().split('\n');
    const linesOf = (view) => view.ids.map((id, i) => [id, ...view.parents[i]].join(' ')).filter((line) => !line.startsWith('WIP_NODE'));

    const all = await loadAll();
    assert.equal(all.hasMore, false);
    assert.equal(new Set(realIds(all)).size, realIds(all).length, 'no commit listed twice');
    assert.deepEqual([...linesOf(all)].sort(), [...logOf(['--all'])].sort());

    await page.evaluate(() => window.stores.history.getState().setRevision('main'));
    const main = await loadAll();
    assert.deepEqual(linesOf(main), logOf(['main']));

    const outside = commitFile(relay, repo, 'outside.txt', 'o\n', 'outside commit');
    const shown = await eventually(() => page.evaluate(() => window.stores.views.history()), (v) => v.ids.includes(outside));
    assert.equal(realIds(shown)[0], outside);
  });
});

