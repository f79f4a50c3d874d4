// The references sidebar and its menus on the real core (through the relay), placed as the page
// places them, with git on the same repository as the oracle.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { commitFile, eventually, forkBranch, gitStatusLines, harnessSkip, importCommits, makeRepo, useStack, writeFiles } from './relayPage.mjs';
import { choose, confirm, gitSays, menuOn, openSidebar as openSidebarOf, remoteMenu as remoteMenuOf, rowOf } from './sidebarPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/refs-e2e', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

const git = (repo, ...args) => relay.git(repo, args);
const lines = (text) => text.split('\n').filter(Boolean);

/**
 * A library for submodule tests: its working repository and a bare copy to add over file://,
 * which git allows only when its configuration says so.
 */
function submoduleLibrary(name, files) {
  git(relay.tempDir('config'), 'config', '--global', 'protocol.file.allow', 'always');
  const source = makeRepo(relay, `${name}-source`, files);
  const lib = relay.tempDir(`${name}.git`);
  git(lib, 'clone', '-q', '--bare', source, '.');
  return { source, lib };
}

/**
 * A repository whose `origin` is a bare repository over file://: main pushed and tracked, `topic`
 * one commit ahead and unpushed, a tag.
 */
function remoteRepo(name) {
  const bare = relay.tempDir(`${name}-origin.git`);
  git(bare, 'init', '-q', '--bare', '-b', 'main');
  const repo = makeRepo(relay, name);
  git(repo, 'remote', 'add', 'origin', `file://${bare}`);
  git(repo, 'push', '-q', '-u', 'origin', 'main');
  forkBranch(relay, repo, 'topic', ['topic.txt', 'topic\n']);
  git(repo, 'tag', 'v1');
  return { repo, bare };
}

const openSidebar = (repo, options) => openSidebarOf(stack, repo, options);

/**
 * Stand-ins for the desktop's opener and terminal, first on the harness's PATH: each call lands in
 * the log as one line, "open <path>" or "terminal <working folder>".
 */
function recordingOpener() {
  const bin = mkdtempSync(join(tmpdir(), 'oro-'));
  const log = join(bin, 'calls.log');
  writeFileSync(log, '');
  const script = (line) => `#!/bin/sh\nprintf '%s\\n' "${line}" >> '${log}'\n`;
  writeFileSync(join(bin, 'xdg-open'), script('open $1'));
  writeFileSync(join(bin, 'x-terminal-emulator'), script('terminal $(pwd)'));
  for (const name of ['xdg-open', 'x-terminal-emulator']) chmodSync(join(bin, name), 0o755);
  return {
    env: { PATH: `${bin}:${process.env.PATH}`, TERMINAL: undefined },
    calls: () => lines(readFileSync(log, 'utf8')),
    remove: () => rmSync(bin, { recursive: true, force: true }),
  };
}
const opener = recordingOpener();

describe('references sidebar on the real core', { skip }, () => {
  useStack({ shots, env: opener.env }, started);
  after(() => opener.remove());

  it('lists the branches, tags, stashes and worktrees git lists', async () => {
    const { repo } = remoteRepo('listing');
    git(repo, 'tag', '-a', '-m', 'annotated <img src=x onerror=alert(1)>', 'v2');
    git(repo, 'tag', 'snapshot', git(repo, 'write-tree').trim());
    writeFiles(repo, { 'README.md': 'one\n' });
    git(repo, 'stash', 'push', '-q', '-m', 'first');
    writeFiles(repo, { 'README.md': 'two\n' });
    git(repo, 'stash', 'push', '-q', '-m', 'second');
    const linked = relay.tempDir('listing-linked');
    git(repo, 'worktree', 'add', '-q', linked, 'topic');
    const page = await openSidebar(repo);

    const refs = lines(git(repo, 'for-each-ref', '--format=%(refname)', 'refs/heads', 'refs/remotes', 'refs/tags')).filter((ref) => !ref.endsWith('/HEAD'));
    for (const ref of refs)
      await eventually(
        () => rowOf(page, ref).count(),
        (count) => count === 1,
      );
    const shownRefs = await page.locator('[data-row^="refs/"]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-row')));
    assert.deepEqual([...new Set(shownRefs)].sort(), [...refs].sort());

    const stashes = lines(git(repo, 'stash', 'list', '--format=%gd'));
    await eventually(
      () => page.locator('[data-row^="stash@"]').count(),
      (count) => count === stashes.length,
    );
    assert.deepEqual(await page.locator('[data-row^="stash@"]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-row'))), stashes);

    const worktrees = lines(git(repo, 'worktree', 'list', '--porcelain'))
      .filter((line) => line.startsWith('worktree '))
      .map((line) => `worktree:${line.slice(9)}`);
    await eventually(
      () => page.locator('[data-row^="worktree:"]').count(),
      (count) => count === worktrees.length,
    );
    assert.deepEqual(
      (await page.locator('[data-row^="worktree:"]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-row')))).sort(),
      worktrees.sort(),
    );
    // The annotation stays text.
    assert.equal(await page.locator('[data-testid="git-sidebar"] img').count(), 0);
    await page.screenshot({ path: `${shots}/refs-e2e-sidebar.png`, fullPage: true });
  });

  it('branch menu: create, rename, set and unset upstream, delete an unmerged branch, push and force push', async () => {
    const { repo, bare } = remoteRepo('branches');
    const page = await openSidebar(repo);

    await menuOn(page, 'refs/heads/main', { shift: true });
    await choose(page, 'Create branch and checkout from here...');
    await confirm(page, 'Create and checkout', { text: 'made-here' });
    await gitSays(() => git(repo, 'symbolic-ref', 'HEAD').trim(), 'refs/heads/made-here');
    assert.equal(git(repo, 'rev-parse', 'made-here').trim(), git(repo, 'rev-parse', 'main').trim());

    // A blank name changes nothing.
    await menuOn(page, 'refs/heads/topic');
    await choose(page, 'Rename branch...');
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('textbox').first().fill('  ');
    await dialog.getByRole('button', { name: 'Rename', exact: true }).click();
    await dialog.getByText('Branch name is required.').first().waitFor();
    await dialog.getByRole('button', { name: 'Cancel', exact: true }).click();
    await menuOn(page, 'refs/heads/topic');
    await choose(page, 'Rename branch...');
    await confirm(page, 'Rename', { text: 'topic-renamed' });
    await gitSays(() => lines(git(repo, 'branch', '--format=%(refname:short)')).sort(), ['made-here', 'main', 'topic-renamed']);

    // Set the upstream through the dialog with its account block, then push a new commit to it.
    git(repo, 'push', '-q', 'origin', 'topic-renamed');
    // A push made outside reaches the sidebar by itself.
    assert.equal(
      await eventually(
        () => rowOf(page, 'refs/remotes/origin/topic-renamed').count(),
        (count) => count === 1,
      ),
      1,
    );
    await menuOn(page, 'refs/heads/topic-renamed');
    await choose(page, 'Set upstream...');
    const upstream = page.getByRole('dialog');
    await upstream.getByRole('combobox').selectOption('refs/remotes/origin/topic-renamed');
    const account = upstream.locator('[data-testid="upstream-account"]');
    await account.getByText('Selected remote: origin').waitFor();
    await account.getByText('No saved Ostrel account linked').waitFor();
    await page.screenshot({ path: `${shots}/refs-e2e-upstream-dialog.png` });
    await upstream.getByRole('button', { name: 'Set upstream', exact: true }).click();
    await upstream.waitFor({ state: 'detached' });
    await gitSays(() => git(repo, 'rev-parse', '--symbolic-full-name', 'topic-renamed@{u}').trim(), 'refs/remotes/origin/topic-renamed');
    git(repo, 'checkout', '-q', 'topic-renamed');
    commitFile(relay, repo, 'more.txt', 'more\n');
    git(repo, 'checkout', '-q', 'made-here');
    await menuOn(page, 'refs/heads/topic-renamed');
    await choose(page, 'Push branch...');
    await confirm(page, 'Push branch');
    await gitSays(() => git(bare, 'rev-parse', 'refs/heads/topic-renamed').trim(), git(repo, 'rev-parse', 'topic-renamed').trim());

    // Force push after rewinding the branch locally.
    git(repo, 'branch', '-f', 'topic-renamed', 'main');
    await menuOn(page, 'refs/heads/topic-renamed', { shift: true });
    await choose(page, 'Force push branch...');
    await confirm(page, 'Force push');
    await gitSays(() => git(bare, 'rev-parse', 'refs/heads/topic-renamed').trim(), git(repo, 'rev-parse', 'main').trim());

    await menuOn(page, 'refs/heads/topic-renamed');
    await choose(page, 'Unset upstream');
    await confirm(page, 'Unset upstream');
    await gitSays(() => relay.git(repo, ['config', '--get-regexp', '^branch\\.topic-renamed\\.'], { allowFailure: true }).stdout.trim(), '');

    // An unmerged branch: the safe delete is refused by git and nothing changes; force delete removes it.
    git(repo, 'branch', 'unmerged', 'main');
    git(repo, 'checkout', '-q', 'unmerged');
    commitFile(relay, repo, 'only-here.txt', 'x\n');
    git(repo, 'checkout', '-q', 'made-here');
    const kept = git(repo, 'rev-parse', 'unmerged').trim();
    await menuOn(page, 'refs/heads/unmerged');
    await choose(page, 'Delete branch');
    const refused = page.getByRole('dialog');
    await refused.getByRole('button', { name: 'Delete branch', exact: true }).click();
    // git's refusal goes to recovery, which offers the force delete.
    await refused
      .getByText(/not fully merged/i)
      .first()
      .waitFor();
    await page.getByRole('dialog').getByRole('button', { name: 'Force delete branch', exact: true }).first().waitFor();
    assert.equal(git(repo, 'rev-parse', 'unmerged').trim(), kept);
    await page.screenshot({ path: `${shots}/refs-e2e-delete-refused.png` });
    await page.evaluate(() => window.stores.recovery.getState().close());
    await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });
    await menuOn(page, 'refs/heads/unmerged');
    await choose(page, 'Force delete branch');
    await confirm(page, 'Force delete');
    await gitSays(() => git(repo, 'for-each-ref', 'refs/heads/unmerged').trim(), '');
  });

  it('merge and rebase confirmations show the read-only prediction git makes', async () => {
    const repo = makeRepo(relay, 'preflight', { 'a.txt': 'base\n' });
    git(repo, 'checkout', '-q', '-b', 'clash');
    commitFile(relay, repo, 'a.txt', 'theirs\n');
    git(repo, 'checkout', '-q', 'main');
    commitFile(relay, repo, 'a.txt', 'ours\n');
    const before = git(repo, 'rev-parse', 'HEAD').trim();
    const page = await openSidebar(repo);
    const mergeTree = relay.git(repo, ['merge-tree', '--write-tree', '--name-only', '--no-messages', 'HEAD', 'clash'], { allowFailure: true });
    assert.equal(mergeTree.status, 1, 'git predicts conflicts');
    const conflicting = mergeTree.stdout.split('\n').slice(1).filter(Boolean);
    assert.deepEqual(conflicting, ['a.txt']);

    await menuOn(page, 'refs/heads/clash');
    await choose(page, 'Merge into current branch...');
    const card = page.getByRole('dialog').locator('[data-testid="merge-preflight"][data-tone="danger"]');
    await card.waitFor();
    assert.match(await card.innerText(), /1 potential conflict detected before running merge\./);
    assert.match(await card.innerText(), /- a\.txt/);
    await page.screenshot({ path: `${shots}/refs-e2e-merge-preflight.png` });
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel', exact: true }).click();

    await menuOn(page, 'refs/heads/clash');
    await choose(page, 'Rebase current branch onto this branch...');
    const rebaseCard = page.getByRole('dialog').locator('[data-testid="merge-preflight"][data-tone="danger"]');
    await rebaseCard.waitFor();
    assert.match(await rebaseCard.innerText(), /1 file may conflict while replaying this branch\./);
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel', exact: true }).click();
    // Looking changed nothing.
    assert.equal(git(repo, 'rev-parse', 'HEAD').trim(), before);
    assert.equal(git(repo, 'status', '--porcelain').trim(), '');
  });

  it('tag menu: publish one, delete remote, delete local; a tree tag cannot be checked out', async () => {
    const { repo, bare } = remoteRepo('tags');
    git(repo, 'tag', 'snapshot', git(repo, 'write-tree').trim());
    const page = await openSidebar(repo);

    await menuOn(page, 'refs/tags/v1');
    await choose(page, 'Publish this tag...');
    await confirm(page, 'Publish this tag');
    await gitSays(() => lines(git(bare, 'tag', '-l')), ['v1']);

    await menuOn(page, 'refs/tags/v1');
    await choose(page, 'Delete remote tag...');
    await confirm(page, 'Delete remote tag');
    await gitSays(() => lines(git(bare, 'tag', '-l')), []);
    assert.deepEqual(lines(git(repo, 'tag', '-l')), ['snapshot', 'v1'], 'the local tag stays');

    await menuOn(page, 'refs/tags/v1');
    await choose(page, 'Delete local tag');
    await confirm(page, 'Delete tag');
    await gitSays(() => lines(git(repo, 'tag', '-l')), ['snapshot']);

    await menuOn(page, 'refs/tags/snapshot');
    for (const name of ['Checkout tag', 'Merge into current branch...', 'Rebase current branch onto this tag...']) {
      assert.equal(await page.getByRole('menuitem', { name, exact: true }).isDisabled(), true, name);
    }
    await page.keyboard.press('Escape');
    await page.getByRole('menu').waitFor({ state: 'detached' });
  });

  it('remote menu: fetch, set URL, push URL set and cleared, prune, rename, remove; a "-" URL is refused', async () => {
    const { repo, bare } = remoteRepo('remotes');
    const other = relay.tempDir('remotes-other.git');
    git(other, 'init', '-q', '--bare', '-b', 'main');
    // A branch on the server the clone has not fetched, and one it has that the server dropped.
    git(repo, 'push', '-q', 'origin', 'topic');
    git(repo, 'fetch', '-q', 'origin');
    git(bare, 'branch', 'server-only', 'main');
    git(bare, 'branch', '-D', 'topic');
    const page = await openSidebar(repo);
    const remoteMenu = (name) => remoteMenuOf(page, name);
    const config = (key) => relay.git(repo, ['config', '--get', key], { allowFailure: true }).stdout.trim();

    await remoteMenu('origin');
    await choose(page, 'Fetch origin');
    await gitSays(
      () => relay.git(repo, ['rev-parse', '-q', '--verify', 'refs/remotes/origin/server-only'], { allowFailure: true }).stdout.trim(),
      git(bare, 'rev-parse', 'server-only').trim(),
    );

    await remoteMenu('origin');
    await choose(page, 'Prune origin');
    await confirm(page, 'Prune remote');
    await gitSays(() => git(repo, 'for-each-ref', 'refs/remotes/origin/topic').trim(), '');

    await remoteMenu('origin');
    await choose(page, 'Set remote URL...');
    const urlDialog = page.getByRole('dialog');
    await urlDialog.getByRole('textbox').first().fill('--upload-pack=touch marker');
    await urlDialog.getByRole('button', { name: 'Update URL', exact: true }).click();
    await urlDialog.getByText('The remote URL must not start with "-".').first().waitFor();
    assert.equal(config('remote.origin.url'), `file://${bare}`);
    await urlDialog.getByRole('textbox').first().fill(`file://${other}`);
    await urlDialog.getByRole('button', { name: 'Update URL', exact: true }).click();
    await urlDialog.waitFor({ state: 'detached' });
    await gitSays(() => config('remote.origin.url'), `file://${other}`);

    await remoteMenu('origin');
    await choose(page, 'Set push URL...');
    await confirm(page, 'Update push URL', { text: `file://${bare}` });
    await gitSays(() => config('remote.origin.pushurl'), `file://${bare}`);
    await remoteMenu('origin');
    await choose(page, 'Edit push URL...');
    await confirm(page, 'Update push URL', { text: '' });
    await gitSays(() => config('remote.origin.pushurl'), '');

    await remoteMenu('origin');
    await choose(page, 'Rename origin');
    await confirm(page, 'Rename remote', { text: 'upstream' });
    await gitSays(() => lines(git(repo, 'remote')), ['upstream']);
    assert.equal(git(repo, 'rev-parse', '--symbolic-full-name', 'main@{u}').trim(), 'refs/remotes/upstream/main');

    await remoteMenu('upstream');
    await choose(page, 'Remove upstream');
    await confirm(page, 'Remove remote');
    await gitSays(() => lines(git(repo, 'remote')), []);
    assert.equal(git(repo, 'for-each-ref', 'refs/remotes').trim(), '');
  });

  it('file menu: stage and unstage a file and a folder, discard tracked and untracked, delete', async () => {
    const repo = makeRepo(relay, 'files', { 'a.txt': 'a\n', 'keep.txt': 'keep\n', 'src/one.txt': '1\n', 'src/two.txt': '2\n' });
    writeFiles(repo, { 'a.txt': 'a edited\n', 'src/one.txt': '1 edited\n', 'src/two.txt': '2 edited\n', 'new.txt': 'new\n' });
    const page = await openSidebar(repo);
    await eventually(
      () => page.evaluate(() => window.stores.status.getState().changeCount),
      (count) => count === 4,
    );
    // Each action goes through the whole core; a loaded machine may take its time.
    const status = (wanted) => gitSays(() => gitStatusLines(relay, repo), [...wanted].sort(), 60_000);
    // The tree reloads its rows after each action; a right-click that lands during a reload is repeated.
    const fileMenu = async (path) => {
      const row = page.locator(`[data-testid="repo-file-tree"] [data-path="${path}"]`);
      const menu = page.getByRole('menu', { name: `${path} file actions` });
      const shown = await eventually(
        async () => {
          if ((await menu.count()) === 0 && (await row.count()) === 1) await row.click({ button: 'right' });
          return menu.count();
        },
        (count) => count === 1,
        15_000,
      );
      assert.equal(shown, 1, `the menu of ${path} opened`);
    };
    // A reload can also replace the open menu under the pointer: the menu is opened again.
    const quick = async (path, name) => {
      for (let tries = 0; ; tries += 1) {
        await fileMenu(path);
        try {
          await page
            .getByRole('menu', { name: `${path} file actions` })
            .getByRole('button', { name, exact: true })
            .click({ timeout: 5_000 });
          return;
        } catch (error) {
          if (tries >= 3) throw error;
        }
      }
    };
    const waitForStore = (count) =>
      eventually(
        () => page.evaluate(() => window.stores.status.getState().changes.filter((change) => change.staged).length),
        (staged) => staged === count,
      );

    await quick('a.txt', 'Stage');
    await status(['staged 2 a.txt', 'unstaged 2 src/one.txt', 'unstaged 2 src/two.txt', 'unstaged 1 new.txt']);
    await waitForStore(1);
    await quick('a.txt', 'Unstage');
    await status(['unstaged 2 a.txt', 'unstaged 2 src/one.txt', 'unstaged 2 src/two.txt', 'unstaged 1 new.txt']);
    await waitForStore(0);

    await quick('src', 'Stage');
    await status(['unstaged 2 a.txt', 'staged 2 src/one.txt', 'staged 2 src/two.txt', 'unstaged 1 new.txt']);

    await fileMenu('a.txt');
    await choose(page, 'Discard Changes');
    await confirm(page, 'Discard');
    await status(['staged 2 src/one.txt', 'staged 2 src/two.txt', 'unstaged 1 new.txt']);

    await fileMenu('new.txt');
    await choose(page, 'Discard Changes');
    await confirm(page, 'Discard');
    await status(['staged 2 src/one.txt', 'staged 2 src/two.txt']);
    assert.equal(existsSync(join(repo, 'new.txt')), false);

    await fileMenu('keep.txt');
    await choose(page, 'Delete');
    await confirm(page, 'Delete file');
    await status(['staged 2 src/one.txt', 'staged 2 src/two.txt', 'unstaged 3 keep.txt']);
    // A tracked file stays recoverable from git.
    assert.equal(git(repo, 'show', 'HEAD:keep.txt'), 'keep\n');
  });

  it('submodules: add refuses "-", ".." and a duplicate, runs no ext:: command, adds and removes as git records', async () => {
    const { lib } = submoduleLibrary('lib', { 'lib.txt': 'lib\n' });
    const repo = makeRepo(relay, 'super');
    const page = await openSidebar(repo);
    const gitmodules = () => relay.git(repo, ['config', '-f', '.gitmodules', '--list'], { allowFailure: true }).stdout.trim();

    const openAdd = async () => {
      await page.getByRole('button', { name: 'Add submodule', exact: true }).first().click();
      const dialog = page.getByRole('dialog');
      await dialog.waitFor();
      return dialog;
    };
    const fill = async (dialog, url, path) => {
      await dialog.getByPlaceholder('https://example.com/org/lib-core.git').fill(url);
      await dialog.getByPlaceholder('vendor/lib-core').fill(path);
      await dialog.getByRole('button', { name: 'Add submodule', exact: true }).click();
    };

    let dialog = await openAdd();
    await fill(dialog, '--upload-pack=touch marker', 'vendor/dash');
    await dialog.getByText('The repository URL must not start with "-".').first().waitFor();
    await fill(dialog, `file://${lib}`, '../escape');
    await dialog.getByText('The submodule path must stay inside the repository: ".." and ".git" segments are not allowed.').first().waitFor();
    // git's own protocol policy keeps ext:: from running anything.
    await fill(dialog, `ext::sh -c touch% ${join(repo, 'marker')}`, 'vendor/ext');
    await eventually(
      () => page.evaluate(() => window.stores.views.recovery().isOpen || document.querySelector('[role="dialog"]')?.textContent?.includes('not allowed')),
      (seen) => !!seen,
      20_000,
    );
    assert.equal(existsSync(join(repo, 'marker')), false, 'the ext:: command ran');
    assert.equal(gitmodules(), '');
    await page.evaluate(() => window.stores.recovery.getState().close());
    await page.keyboard.press('Escape');
    await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });

    dialog = await openAdd();
    await fill(dialog, `file://${lib}`, 'vendor/lib');
    await dialog.waitFor({ state: 'detached', timeout: 30_000 });
    await gitSays(() => gitmodules(), `submodule.vendor/lib.path=vendor/lib\nsubmodule.vendor/lib.url=file://${lib}`);
    assert.match(git(repo, 'submodule', 'status'), new RegExp(`^ ${git(lib, 'rev-parse', 'HEAD').trim()} vendor/lib`));
    // The listing names a submodule by its working-tree folder.
    const row = `submodule:${join(repo, 'vendor/lib')}`;
    assert.equal(
      await eventually(
        () => rowOf(page, row).count(),
        (count) => count === 1,
      ),
      1,
    );

    dialog = await openAdd();
    await dialog.getByPlaceholder('https://example.com/org/lib-core.git').fill(`file://${lib}`);
    await dialog.getByPlaceholder('vendor/lib-core').fill('vendor/lib');
    await dialog
      .getByText(/vendor\/lib is already registered\./)
      .first()
      .waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'Add submodule', exact: true }).isDisabled(), true);
    await page.keyboard.press('Escape');
    await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });

    await menuOn(page, row);
    await choose(page, 'Remove Submodule');
    await confirm(page, 'Remove submodule');
    await gitSays(() => gitmodules(), '');
    assert.equal(git(repo, 'submodule', 'status').trim(), '');
  });

  it('a stash made outside while the inspector is open: Drop is refused and both stashes stay', async () => {
    const repo = makeRepo(relay, 'stashes');
    writeFiles(repo, { 'README.md': 'chosen\n' });
    git(repo, 'stash', 'push', '-q', '-m', 'chosen');
    const page = await openSidebar(repo);
    await rowOf(page, 'stash@{0}').waitFor();
    await rowOf(page, 'stash@{0}').getByRole('button').first().click();
    const inspector = page.getByRole('dialog');
    await inspector.waitFor();

    writeFiles(repo, { 'README.md': 'outside\n' });
    git(repo, 'stash', 'push', '-q', '-m', 'outside');
    const before = git(repo, 'stash', 'list', '--format=%H %gs');
    await inspector.getByRole('button', { name: 'Drop stash', exact: true }).click();
    const confirmDrop = page.getByRole('dialog').filter({ hasText: 'Delete this stash entry from the repository.' });
    await confirmDrop.getByRole('button', { name: 'Drop stash', exact: true }).click();
    await page
      .getByText(/The stash list changed: stash@\{0\} is no longer the stash you chose\./)
      .first()
      .waitFor();
    assert.equal(git(repo, 'stash', 'list', '--format=%H %gs'), before);
    assert.equal(lines(before).length, 2);
  });

  it('worktree menu: a dirty worktree is not deleted, a clean one is', async () => {
    const repo = makeRepo(relay, 'worktrees');
    git(repo, 'branch', 'dirty-branch');
    git(repo, 'branch', 'clean-branch');
    const dirty = relay.tempDir('wt-dirty');
    const clean = relay.tempDir('wt-clean');
    git(repo, 'worktree', 'add', '-q', dirty, 'dirty-branch');
    git(repo, 'worktree', 'add', '-q', clean, 'clean-branch');
    writeFiles(dirty, { 'README.md': 'edited\n' });
    const listed = () =>
      lines(git(repo, 'worktree', 'list', '--porcelain'))
        .filter((line) => line.startsWith('worktree '))
        .map((line) => line.slice(9));
    const page = await openSidebar(repo);

    await menuOn(page, `worktree:${dirty}`);
    await choose(page, 'Delete worktree');
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Delete worktree', exact: true }).click();
    // git refuses; the failure goes to recovery and the worktree stays.
    const recovery = await eventually(
      () => page.evaluate(() => window.stores.views.recovery()),
      (state) => state.isOpen === true,
      20_000,
    );
    assert.match(JSON.stringify(recovery.spec), /modified or untracked/);
    await page.screenshot({ path: `${shots}/refs-e2e-worktree-refused.png` });
    await page.evaluate(() => window.stores.recovery.getState().close());
    await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });
    assert.ok(listed().includes(dirty), 'the dirty worktree stays');

    await menuOn(page, `worktree:${clean}`);
    await choose(page, 'Delete worktree');
    await confirm(page, 'Delete worktree');
    await gitSays(() => listed().includes(clean), false);
    assert.ok(listed().includes(dirty));
  });

  it('tags as git types them: signed, annotated, lightweight and a tree tag; an unconfigured remote gets its own group', async () => {
    const repo = makeRepo(relay, 'typed-tags');
    // A throw-away GnuPG key in a home of its own; git signs and verifies with it.
    const gnupg = relay.tempDir('typed-tags-gnupg');
    chmodSync(gnupg, 0o700);
    const gpg = (...args) => spawnSync('gpg', ['--homedir', gnupg, '--batch', ...args], { encoding: 'utf8' });
    try {
      const made = gpg('--pinentry-mode', 'loopback', '--passphrase', '', '--quick-gen-key', 'Relay Tester <relay@example.com>', 'ed25519', 'sign', 'never');
      assert.equal(made.status, 0, made.stderr);
      const fingerprint = /^fpr:+([0-9A-F]+):/m.exec(gpg('--list-secret-keys', '--with-colons').stdout)?.[1];
      assert.ok(fingerprint, 'the key was made');
      const signingGit = (...args) => spawnSync('git', args, { cwd: repo, env: { ...relay.env, GNUPGHOME: gnupg }, encoding: 'utf8' });
      const signed = signingGit('-c', `user.signingkey=${fingerprint}`, 'tag', '-s', '-m', 'signed release', 'v-signed');
      assert.equal(signed.status, 0, signed.stderr);
      const verified = signingGit('tag', '-v', 'v-signed');
      assert.equal(verified.status, 0, `git verifies the signed tag: ${verified.stderr}`);
    } finally {
      spawnSync('gpgconf', ['--homedir', gnupg, '--kill', 'gpg-agent']);
    }
    git(repo, 'tag', '-a', '-m', 'annotated', 'v-annotated');
    git(repo, 'tag', 'v-light');
    git(repo, 'tag', 'snapshot', git(repo, 'write-tree').trim());
    // Tracking refs of a remote the configuration does not name.
    git(repo, 'update-ref', 'refs/remotes/ghost/main', 'HEAD');
    git(repo, 'update-ref', 'refs/remotes/ghost/HEAD', 'HEAD');
    const page = await openSidebar(repo);

    const types = Object.fromEntries(
      lines(git(repo, 'for-each-ref', '--format=%(refname:strip=2) %(objecttype) %(*objecttype)', 'refs/tags')).map((line) => {
        const [name, type, peeled] = line.split(' ');
        return [name, { type, peeled }];
      }),
    );
    assert.deepEqual(types, {
      snapshot: { type: 'tree', peeled: '' },
      'v-annotated': { type: 'tag', peeled: 'commit' },
      'v-light': { type: 'commit', peeled: '' },
      'v-signed': { type: 'tag', peeled: 'commit' },
    });
    assert.match(git(repo, 'cat-file', 'tag', 'v-signed'), /-----BEGIN PGP SIGNATURE-----/);
    const pills = async (name) => {
      const row = rowOf(page, `refs/tags/${name}`);
      await row.waitFor();
      return (await row.innerText())
        .split('\n')
        .map((part) => part.trim())
        .filter((part) => part && part !== name);
    };
    assert.deepEqual(await pills('v-signed'), ['SIGNED']);
    assert.deepEqual(await pills('v-annotated'), ['ANNOT']);
    assert.deepEqual(await pills('v-light'), []);
    assert.deepEqual(await pills('snapshot'), ['tree']);

    const ghost = page.locator('[data-remote="ghost"]');
    await ghost.waitFor();
    assert.equal(await rowOf(page, 'refs/remotes/ghost/main').count(), 1);
    assert.equal(await rowOf(page, 'refs/remotes/ghost/HEAD').count(), 0, 'ghost/HEAD is not listed');
    await page.locator('[data-testid="git-sidebar"]').screenshot({ path: `${shots}/refs-e2e-typed-tags.png` });
  });

  it('branches, tags and stashes made or removed outside reach the sidebar without a reload', async () => {
    const { repo } = remoteRepo('outside');
    const page = await openSidebar(repo);
    await rowOf(page, 'refs/heads/topic').waitFor();
    // A change needs a few fingerprint polls; a loaded machine may stretch them, and no reload
    // happens however long the wait.
    const soon = { timeout: 60_000 };
    git(repo, 'branch', 'made-outside');
    git(repo, 'tag', 'tagged-outside');
    await rowOf(page, 'refs/heads/made-outside').waitFor(soon);
    await rowOf(page, 'refs/tags/tagged-outside').waitFor(soon);
    git(repo, 'branch', '-D', 'topic');
    await rowOf(page, 'refs/heads/topic').waitFor({ ...soon, state: 'detached' });
    writeFiles(repo, { 'README.md': 'stashed outside\n' });
    git(repo, 'stash', 'push', '-q', '-m', 'outside');
    await rowOf(page, 'stash@{0}').waitFor(soon);
    const shown = await page.locator('[data-row^="refs/heads/"]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-row')));
    assert.deepEqual([...new Set(shown)].sort(), lines(git(repo, 'for-each-ref', '--format=%(refname)', 'refs/heads')).sort());
  });

  it('reveals a branch beyond the loaded history: the selection is the commit git names', async () => {
    const repo = relay.tempDir('deep');
    git(repo, 'init', '-q', '-b', 'main');
    // Deeper than what the list loads ahead of its first rows.
    importCommits(relay, repo, 2500);
    git(repo, 'reset', '-q', '--hard', 'main');
    git(repo, 'branch', 'old', 'main~2400');
    const page = await openSidebar(repo, { withHistory: true });
    const wanted = git(repo, 'rev-parse', 'old').trim();
    await eventually(
      () => page.evaluate(() => window.stores.history.getState().entries.length),
      (count) => count > 0,
    );
    assert.equal(
      await page.evaluate((id) => window.stores.history.getState().entries.some((entry) => entry.id === id), wanted),
      false,
      'the branch is beyond the loaded page',
    );
    await rowOf(page, 'refs/heads/old').click();
    const selected = await eventually(
      () => page.evaluate(() => window.stores.history.getState().selectedCommitId),
      (id) => id === wanted,
      20_000,
    );
    assert.equal(selected, wanted);
    await page
      .locator(`[data-commit-id="${wanted}"]`)
      .first()
      .waitFor()
      .catch(() => {});
    await page.screenshot({ path: `${shots}/refs-e2e-reveal-deep.png` });
  });

  it('tag menu: push all tags, then check a tag out (detached HEAD)', async () => {
    const { repo, bare } = remoteRepo('tag-push');
    git(repo, 'tag', '-a', '-m', 'second', 'v2', 'topic');
    const page = await openSidebar(repo);
    await menuOn(page, 'refs/tags/v1');
    await choose(page, 'Push all tags...');
    await confirm(page, 'Push all tags');
    const remoteTags = () =>
      lines(git(repo, 'ls-remote', '--tags', '--refs', bare))
        .map((line) => line.split('\t')[1])
        .sort();
    await gitSays(remoteTags, ['refs/tags/v1', 'refs/tags/v2']);
    assert.equal(git(bare, 'rev-parse', 'v2').trim(), git(repo, 'rev-parse', 'v2').trim(), 'the annotated tag object itself was pushed');

    await menuOn(page, 'refs/tags/v2');
    await choose(page, 'Checkout tag');
    await gitSays(() => relay.git(repo, ['symbolic-ref', '-q', 'HEAD'], { allowFailure: true }).status, 1);
    assert.equal(git(repo, 'rev-parse', 'HEAD').trim(), git(repo, 'rev-parse', 'v2^{commit}').trim());
  });

  it('submodules: update checks out the recorded commit; deinit of a dirty one forces, removes the working tree, keeps .gitmodules and the commits', async () => {
    const { source, lib } = submoduleLibrary('upd-lib', { 'lib.txt': 'one\n' });
    const repo = makeRepo(relay, 'upd-super');
    git(repo, 'submodule', 'add', '-q', `file://${lib}`, 'vendor/lib');
    git(repo, 'commit', '-q', '-m', 'add lib');
    const sub = join(repo, 'vendor/lib');
    const first = git(sub, 'rev-parse', 'HEAD').trim();
    const second = commitFile(relay, source, 'lib.txt', 'two\n');
    git(source, 'push', '-q', lib, 'main');
    git(sub, 'fetch', '-q');
    git(sub, 'checkout', '-q', second);
    git(repo, 'add', 'vendor/lib');
    git(repo, 'commit', '-q', '-m', 'bump lib');
    git(sub, 'checkout', '-q', first);
    const status = () => git(repo, 'submodule', 'status').trim().split(' ').slice(0, 2).join(' ');
    assert.equal(status(), `+${first} vendor/lib`);
    const page = await openSidebar(repo);
    const row = `submodule:${sub}`;

    await menuOn(page, row);
    await choose(page, 'Update Submodule');
    await gitSays(status, `${second} vendor/lib`);
    // The menu stays open until the update's status refresh is done, and closes itself then.
    await page.locator('[data-menu="submodule"]').waitFor({ state: 'detached' });

    writeFiles(sub, { 'lib.txt': 'local edit\n' });
    await page.evaluate(() => window.dispatchEvent(new Event('ostrel:refreshSubmodules')));
    await rowOf(page, row).getByText('DIRTY', { exact: true }).waitFor();
    await menuOn(page, row);
    await choose(page, 'Deinit Submodule');
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Deinitialize vendor/lib? It has local changes and forcing this can discard them.').waitFor();
    await dialog.getByText('Because this submodule is dirty, Ostrel must force the deinit and local submodule edits can be lost.').waitFor();
    await page.screenshot({ path: `${shots}/refs-e2e-submodule-deinit.png` });
    await confirm(page, 'Deinitialize');
    await gitSays(status, `-${second} vendor/lib`);
    assert.equal(git(repo, 'config', '-f', '.gitmodules', '--get', 'submodule.vendor/lib.url').trim(), `file://${lib}`);
    // The submodule's repository stays under .git/modules with both commits.
    const modules = join(repo, '.git', 'modules', 'vendor', 'lib');
    for (const commit of [first, second]) assert.equal(relay.git(repo, ['--git-dir', modules, '--work-tree', repo, 'cat-file', '-t', commit]).trim(), 'commit');
  });

  it("file and worktree menus: open a file, an executable (its folder), reveal, copy the path; a worktree's terminal and folder", async () => {
    const repo = makeRepo(relay, 'opened', { 'docs/guide.md': 'guide\n', 'run.sh': '#!/bin/sh\n' });
    chmodSync(join(repo, 'run.sh'), 0o755);
    const page = await openSidebar(repo);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(page.url()).origin });
    const tree = page.locator('[data-testid="repo-file-tree"]');
    const fileMenu = async (path) => {
      await tree.locator(`[data-path="${path}"]`).click({ button: 'right' });
      const menu = page.getByRole('menu', { name: `${path} file actions` });
      await menu.waitFor();
      return menu;
    };
    await tree.locator('[data-path="docs"]').click();
    const opened = (count) =>
      eventually(
        () => opener.calls(),
        (calls) => calls.length >= count,
        20_000,
      );

    const before = opener.calls().length;
    await (await fileMenu('docs/guide.md')).getByRole('button', { name: 'Open', exact: true }).click();
    assert.deepEqual((await opened(before + 1)).slice(before), [`open ${join(repo, 'docs/guide.md')}`]);
    await (await fileMenu('run.sh')).getByRole('button', { name: 'Open', exact: true }).click();
    assert.deepEqual((await opened(before + 2)).slice(before + 1), [`open ${repo}`], 'an executable is never run: its folder opens');
    await (await fileMenu('docs/guide.md')).getByRole('menuitem', { name: 'Open Containing Folder', exact: true }).click();
    assert.deepEqual((await opened(before + 3)).slice(before + 2), [`open ${join(repo, 'docs')}`]);

    await (await fileMenu('docs/guide.md')).getByRole('menuitem', { name: 'Copy Relative Path', exact: true }).click();
    assert.equal(
      await eventually(
        () => page.evaluate(() => navigator.clipboard.readText()),
        (text) => text === 'docs/guide.md',
      ),
      'docs/guide.md',
    );

    // A linked worktree's terminal starts in its folder; "Files" opens the folder.
    const linked = relay.tempDir('opened-linked');
    git(repo, 'worktree', 'add', '-q', '-b', 'side', linked);
    await page.evaluate(() => window.stores.worktrees.getState().load(window.stores.repo.getState().repoId));
    const worktreeMenu = async () => {
      await menuOn(page, `worktree:${linked}`);
      return page.getByRole('menu', { name: 'Worktree actions for side' });
    };
    await (await worktreeMenu()).getByRole('button', { name: 'Term', exact: true }).click();
    assert.deepEqual((await opened(before + 4)).slice(before + 3), [`terminal ${linked}`]);
    await (await worktreeMenu()).getByRole('button', { name: 'Files', exact: true }).click();
    assert.deepEqual((await opened(before + 5)).slice(before + 4), [`open ${linked}`]);
  });

  it('branch menu: a tracking branch from a remote branch is created, checked out and tracks it', async () => {
    const { repo, bare } = remoteRepo('tracking');
    git(repo, 'push', '-q', 'origin', 'topic:refs/heads/server-feature');
    git(repo, 'fetch', '-q', 'origin');
    const page = await openSidebar(repo);
    await menuOn(page, 'refs/remotes/origin/server-feature');
    await choose(page, 'Create tracking branch...');
    const dialog = page.getByRole('dialog');
    assert.equal(await dialog.getByRole('textbox').first().inputValue(), 'server-feature', 'the suggested local name');
    await confirm(page, 'Create tracking branch');
    await gitSays(() => git(repo, 'symbolic-ref', 'HEAD').trim(), 'refs/heads/server-feature');
    assert.equal(git(repo, 'rev-parse', '--symbolic-full-name', 'server-feature@{u}').trim(), 'refs/remotes/origin/server-feature');
    assert.equal(git(repo, 'rev-parse', 'server-feature').trim(), git(bare, 'rev-parse', 'server-feature').trim());
    assert.match(git(repo, 'branch', '-vv', '--list', 'server-feature'), /\[origin\/server-feature\]/);
  });

  it('bad names stay text, a name beginning with "-" is refused, a branch, tag or remote removed outside under its menu goes to recovery', async () => {
    const repo = makeRepo(relay, 'bad-names');
    const names = [`q'"<img/src=x/onerror=alert(1)>`, '\u202Egnp.exe', 'doomed'];
    for (const name of names) git(repo, 'branch', name);
    writeFiles(repo, { 'README.md': 'stashed\n' });
    git(repo, 'stash', 'push', '-q', '-m', 'two\nlines <b>bold</b>');
    const page = await openSidebar(repo);
    for (const name of names) {
      const row = rowOf(page, `refs/heads/${name}`);
      await row.waitFor();
      assert.match(await row.innerText(), new RegExp(name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    }
    await rowOf(page, 'stash@{0}').getByText('<b>bold</b>', { exact: false }).waitFor();
    assert.equal(await page.locator('[data-testid="git-sidebar"] img, [data-testid="git-sidebar"] b').count(), 0, 'names and messages are not markup');
    const branches = () => lines(git(repo, 'for-each-ref', '--format=%(refname)', 'refs/heads')).sort();
    const before = branches();

    await menuOn(page, 'refs/heads/doomed');
    await choose(page, 'Rename branch...');
    // Refused: the dialog stays open behind the recovery, so no wait for it to close.
    const renameDialog = page.getByRole('dialog');
    await renameDialog.waitFor();
    await renameDialog.getByRole('textbox').first().fill('-evil');
    await renameDialog.getByRole('button', { name: 'Rename', exact: true }).click();
    await eventually(() => page.evaluate(() => window.stores.views.recovery().isOpen), Boolean, 20_000);
    assert.deepEqual(branches(), before, 'nothing was renamed');
    await page.evaluate(() => window.stores.recovery.getState().close());
    await page.keyboard.press('Escape');
    await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });

    await menuOn(page, 'refs/heads/doomed');
    await choose(page, 'Delete branch');
    git(repo, 'branch', '-D', 'doomed');
    await page.getByRole('dialog').getByRole('button', { name: 'Delete branch', exact: true }).click();
    const recovery = await eventually(
      () => page.evaluate(() => window.stores.views.recovery()),
      (state) => state.isOpen === true,
      20_000,
    );
    assert.match(JSON.stringify(recovery.spec), /doomed/);
    assert.deepEqual(
      branches(),
      before.filter((ref) => ref !== 'refs/heads/doomed'),
      'nothing else was touched',
    );
    await page.screenshot({ path: `${shots}/refs-e2e-deleted-outside.png` });
    await page.evaluate(() => window.stores.recovery.getState().close());
    await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });

    // The same for a tag and a remote removed while their menus are open.
    git(repo, 'tag', 'kept');
    git(repo, 'tag', 'vanishing');
    git(repo, 'remote', 'add', 'vanishing', `file://${relay.tempDir('vanishing.git')}`);
    git(repo, 'update-ref', 'refs/remotes/vanishing/main', 'HEAD');
    const recoveryAfter = async (label) => {
      const state = await eventually(
        () => page.evaluate(() => window.stores.views.recovery()),
        (seen) => seen.isOpen === true,
        20_000,
      );
      assert.equal(state.isOpen, true, `${label} went to recovery`);
      await page.evaluate(() => window.stores.recovery.getState().close());
      await page.locator('[data-modal-backdrop]').waitFor({ state: 'detached' });
    };
    await menuOn(page, 'refs/tags/vanishing');
    git(repo, 'tag', '-d', 'vanishing');
    await choose(page, 'Delete local tag');
    await page.getByRole('dialog').getByRole('button', { name: 'Delete tag', exact: true }).click();
    await recoveryAfter('the tag delete');
    assert.deepEqual(lines(git(repo, 'tag', '-l')), ['kept']);

    await remoteMenuOf(page, 'vanishing');
    git(repo, 'remote', 'remove', 'vanishing');
    await choose(page, 'Rename vanishing');
    await page.getByRole('dialog').getByRole('textbox').first().fill('renamed');
    await page.getByRole('dialog').getByRole('button', { name: 'Rename remote', exact: true }).click();
    await recoveryAfter('the remote rename');
    assert.deepEqual(lines(git(repo, 'remote')), []);
    assert.deepEqual(
      branches(),
      before.filter((ref) => ref !== 'refs/heads/doomed'),
    );
  });

  it("branch relations: each local branch's pill says what git's upstream tracking says", async () => {
    const { repo, bare } = remoteRepo('relations');
    const tree = git(repo, 'rev-parse', 'main^{tree}').trim();
    const commit = (parent, message) => git(repo, 'commit-tree', tree, '-p', parent, '-m', message).trim();
    const one = commit('main', 'one');
    const two = commit(one, 'two');
    const other = commit('main', 'other');
    const track = (branch, local, remote) => {
      git(repo, 'push', '-q', 'origin', `${remote}:refs/heads/${branch}`);
      git(repo, 'branch', branch, local);
      git(repo, 'branch', '-q', '-u', `origin/${branch}`, branch);
    };
    track('ahead', one, 'main');
    track('behind', 'main', two);
    track('diverged', other, one);
    git(repo, 'branch', 'solo');
    assert.ok(git(bare, 'rev-parse', 'behind').trim() === two);
    const page = await openSidebar(repo);

    // git's view: "<branch> <upstream> <track>", and the pill that says the same.
    const pillOf = (upstream, trackText) => {
      if (!upstream) return 'L';
      const ahead = /ahead (\d+)/.exec(trackText)?.[1];
      const behind = /behind (\d+)/.exec(trackText)?.[1];
      if (ahead && behind) return `+${ahead}/-${behind}`;
      if (ahead) return `+${ahead}`;
      if (behind) return `-${behind}`;
      return 'OK';
    };
    const wanted = lines(git(repo, 'for-each-ref', '--format=%(refname)|%(upstream)|%(upstream:track)', 'refs/heads')).map((line) => {
      const [ref, upstream, trackText] = line.split('|');
      return [ref, pillOf(upstream, trackText)];
    });
    assert.deepEqual(Object.fromEntries(wanted.map(([ref, pill]) => [ref.slice(11), pill])), {
      ahead: '+1',
      behind: '-2',
      diverged: '+1/-1',
      main: 'OK',
      solo: 'L',
      topic: 'L',
    });
    for (const [ref, pill] of wanted) {
      const row = rowOf(page, ref);
      const shown = await eventually(
        async () => (await row.innerText()).split('\n').map((part) => part.trim()),
        (parts) => parts.includes(pill),
        20_000,
      );
      assert.ok(shown.includes(pill), `${ref} shows ${pill}: ${shown.join(' | ')}`);
    }
    await page.locator('[data-testid="git-sidebar"]').screenshot({ path: `${shots}/refs-e2e-relations.png` });
  });
});
