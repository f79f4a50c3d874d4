// The sparse checkout, partial clone and maintenance stores on the real core (through the relay),
// against git on the same repository.
import assert from 'node:assert/strict';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS, eventually } from './browser.mjs';
import { harnessSkip, makeRepo, openRepo, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

describe('repository shape on the real core', { skip }, () => {
  useStack({}, started);

  it('a sparse profile applied through the store is what git lists', async () => {
    const repo = makeRepo(relay, 'sparse', { 'docs/a.md': 'a\n', 'src/main.c': 'int main;\n', 'tools/t.sh': 't\n', 'README.md': 'r\n' });
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    await page.evaluate((id) => window.stores.sparse.getState().load(id), repoId);
    await page.evaluate(() => window.stores.sparse.getState().apply(['src', 'docs'], [], true));
    const listed = relay.git(repo, ['sparse-checkout', 'list']).trim().split('\n').sort();
    assert.deepEqual(listed, ['docs', 'src']);
    assert.equal(existsSync(join(repo, 'tools', 't.sh')), false, 'outside the profile is not checked out');
    assert.equal(existsSync(join(repo, 'src', 'main.c')), true);
    const shown = await page.evaluate(() => window.stores.sparse.getState().include);
    assert.deepEqual([...shown].sort(), ['docs', 'src']);
  });

  it('a partial clone filter configured through the store is in the repository settings', async () => {
    const bare = relay.tempDir('partial-remote');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    const repo = makeRepo(relay, 'partial');
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', 'origin', 'main']);
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    await page.evaluate((id) => window.stores.partialClone.getState().hydrate(id), repoId);
    await page.evaluate(() => window.stores.partialClone.getState().configure({ remote: 'origin', filter: 'blob:none', fetchNow: false }));
    assert.equal(relay.git(repo, ['config', 'remote.origin.partialclonefilter']).trim(), 'blob:none');
    assert.equal(relay.git(repo, ['config', 'remote.origin.promisor']).trim(), 'true');
  });

  it('maintenance writes the commit graph; without a task it refuses before any command', async () => {
    const repo = makeRepo(relay, 'maintenance');
    const page = await stack.openStores();
    const repoId = await openRepo(page, repo);
    const graph = join(repo, '.git', 'objects', 'info', 'commit-graph');
    const chain = join(repo, '.git', 'objects', 'info', 'commit-graphs', 'commit-graph-chain');
    // What git has written of the graph, by size and time: a run that writes it changes this.
    const written = () =>
      [graph, chain]
        .filter((path) => existsSync(path))
        .map((path) => `${path} ${statSync(path).size} ${statSync(path).mtimeMs}`)
        .join('\n');
    // Opening writes a missing graph in the background; a commit made after it is not in it.
    await eventually(
      async () => written(),
      (text) => text !== '',
    );
    relay.git(repo, ['commit', '-q', '--allow-empty', '-m', 'after the graph']);
    const before = written();
    await page.evaluate((id) => {
      const store = window.stores.maintenance.getState();
      store.setRepo(id);
      for (const task of ['gc', 'repack', 'commitGraph', 'bloomFilters']) store.setTask(task, false);
    }, repoId);
    const refused = await page.evaluate(() =>
      window.stores.maintenance
        .getState()
        .run()
        .then(
          () => null,
          (e) => String(e?.message ?? e),
        ),
    );
    assert.equal(refused, 'maintenance.selectTask');
    assert.equal(written(), before, 'no command ran');
    await page.evaluate(() => window.stores.maintenance.getState().setTask('commitGraph', true));
    await page.evaluate(() => window.stores.maintenance.getState().run());
    assert.notEqual(
      written(),
      before,
      `git wrote the commit graph: ${relay.git(repo, ['count-objects', '-v'])} ${JSON.stringify(await page.evaluate(() => ({ s: window.stores.maintenance.getState().statusMessage, e: window.stores.maintenance.getState().error })))}`,
    );
    assert.equal(await page.evaluate(() => window.stores.maintenance.getState().statusMessage), 'maintenance.success');
    relay.git(repo, ['commit-graph', 'verify']);
  });
});
