// The restore point dialog and the clone form on the real core (through the relay), with git's own
// view of the repository as the oracle: each history-changing operation from a clean tree, then
// Undo and Redo clicked in the dialog; an operation recorded while the dialog is open; clones of a
// `file://` remote with each plan, and URLs git must never take as an option or a helper; the
// Fleet Radar's reading of tabs in conflict, diverged, dirty and behind; worktrees made and removed
// from the operations stage; the picker opening a repository, initialising a folder that holds
// files, and offering to initialise a folder that is no repository.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, realpathSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { after, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { TEST_LIMIT_MS, dropOnSparseInclude } from './browser.mjs';
import { harnessProgram } from './relay.mjs';
import { commitFile, eventually, forkBranch, harnessSkip, makeRepo, openStoresPanel, useStack, writeFiles } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/operations-e2e', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
// One stack for the whole file: every test makes repositories of its own under it.
if (!skip) useStack({ shots }, started);

const rev = (repo, name) => relay.git(repo, ['rev-parse', name]).trim();

/** Every file of the work tree outside .git, path -> bytes (base64). */
function workTree(root, dir = root, files = {}) {
  for (const name of readdirSync(dir).sort()) {
    if (dir === root && name === '.git') continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) workTree(root, path, files);
    else files[relative(root, path)] = readFileSync(path).toString('base64');
  }
  return files;
}

/** What git says the repository is: references outside our own, HEAD, the index and the files. */
function snapshot(repo) {
  const refs = relay
    .git(repo, ['for-each-ref', '--format=%(refname) %(objectname)'])
    .split('\n')
    .filter((line) => line && !line.startsWith('refs/ostrel/'));
  const symbolic = relay.git(repo, ['symbolic-ref', '-q', 'HEAD'], { allowFailure: true });
  return {
    refs,
    head: symbolic.status === 0 ? symbolic.stdout.trim() : '(detached)',
    commit: rev(repo, 'HEAD'),
    index: relay.git(repo, ['ls-files', '-s']),
    files: workTree(repo),
  };
}

/**
 * main: initial, two, three, four; topic (from initial): t1, t2 on a file main never touches.
 * HEAD on `checkedOut`, the tree clean.
 */
function historyRepo(name, checkedOut = 'main') {
  const repo = makeRepo(relay, name, { 'a.txt': '1\n', 'b.txt': 'b\n' });
  const initial = rev(repo, 'HEAD');
  commitFile(relay, repo, 'a.txt', '1\n2\n', 'two');
  commitFile(relay, repo, 'c.txt', 'c\n', 'three');
  commitFile(relay, repo, 'b.txt', 'b\nb2\n', 'four');
  relay.git(repo, ['checkout', '-q', '-b', 'topic', initial]);
  commitFile(relay, repo, 'd.txt', 'd\n', 't1');
  commitFile(relay, repo, 'd.txt', 'd\nd2\n', 't2');
  relay.git(repo, ['checkout', '-q', checkedOut]);
  return repo;
}

/** The stores page with the restore point host, the repository open and shown in a tab. */
async function openPage(repo) {
  return openStoresPanel(stack, 'restore', { repo });
}

/** Chooses the open tab's recovery signal, as the tab strip does, and waits for the dialog. */
async function openDialog(page) {
  await page.evaluate(() => {
    const path = window.stores.repo.getState().path;
    const tabs = window.stores.tabs;
    if (!tabs.getState().tabs.some((tab) => tab.path === path)) tabs.getState().actions.addTab(path, 'repo');
    const tab = tabs.getState().tabs.find((entry) => entry.path === path);
    tabs.getState().actions.activateTab(tab.id);
    window.stores.tabRecovery.getState().request(tab.id);
  });
  const dialog = page.getByTestId('restore-point-dialog');
  await dialog.waitFor();
  return dialog;
}

const invoke = (page, name, args) => page.evaluate(([command, values]) => window.__OSTREL_BRIDGE__.invoke(command, values), [name, args]);
const session = (page, method, ...args) => page.evaluate(([name, values]) => window.stores.repo.getState()[name](...values), [method, args]);

/** Waits until git's view equals `expected`, then asserts it. */
async function expectSnapshot(repo, expected, what) {
  const seen = await eventually(
    () => snapshot(repo),
    (value) => JSON.stringify(value) === JSON.stringify(expected),
  );
  assert.deepEqual(seen, expected, what);
}

// Each row: the branch checked out, and the operation run through the page as the interface runs it.
const OPERATIONS = [
  ['hard reset', 'main', (page, repo) => session(page, 'resetToCommit', rev(repo, 'HEAD~2'), 'hard')],
  ['mixed reset', 'main', (page, repo) => session(page, 'resetToCommit', rev(repo, 'HEAD~2'), 'mixed')],
  ['soft reset', 'main', (page, repo) => session(page, 'resetToCommit', rev(repo, 'HEAD~2'), 'soft')],
  [
    'merge',
    'main',
    async (page, repoId) => {
      await invoke(page, 'rpc_git_merge', { repoId, source: 'refs/heads/topic' });
      await session(page, 'loadRebaseCheckpoint');
    },
  ],
  ['rebase', 'topic', (page) => session(page, 'rebaseOnto', 'refs/heads/main')],
  ['cherry-pick', 'main', (page, repo) => session(page, 'cherryPick', rev(repo, 'topic~1'))],
  ['revert', 'main', (page, repo) => session(page, 'revertCommit', rev(repo, 'HEAD~1'))],
  [
    'interactive rebase with squash and drop',
    'main',
    async (page, repo) => {
      const [two, three, four] = ['HEAD~2', 'HEAD~1', 'HEAD'].map((name) => rev(repo, name));
      const preview = await session(page, 'previewInteractiveRebase', two);
      assert.deepEqual(
        preview.commits.map((commit) => commit.commit_id),
        [two, three, four],
      );
      await session(page, 'startInteractiveRebase', two, [
        { commit_id: two, action: 'pick' },
        { commit_id: three, action: 'squash' },
        { commit_id: four, action: 'drop' },
      ]);
      // "three" folded into "two" (its message after it), "four" gone.
      assert.deepEqual(relay.git(repo, ['log', '--format=%B']).trim().split(/\n+/), ['two', 'three', 'initial']);
      assert.equal(relay.git(repo, ['show', 'HEAD:c.txt']), 'c\n');
      assert.equal(relay.git(repo, ['show', 'HEAD:b.txt']), 'b\n');
    },
  ],
];

describe('restore points on the real core', { skip }, () => {
  for (const [name, branch, operate] of OPERATIONS) {
    it(`${name}: Undo in the dialog gives back git's state before it, Redo the state after`, async () => {
      const repo = historyRepo(name.replace(/\W+/g, '-'), branch);
      const { page, repoId } = await openPage(repo);
      const before = snapshot(repo);
      await operate(page, name === 'merge' ? repoId : repo);
      const afterOperation = snapshot(repo);
      assert.notDeepEqual(afterOperation, before, 'the operation changed nothing');

      const dialog = await openDialog(page);
      await page.getByTestId('restore-undo').click();
      await page.getByTestId('restore-redo').waitFor();
      await expectSnapshot(repo, before, 'after Undo');
      if (name === 'interactive rebase with squash and drop') await page.screenshot({ path: `${shots}/restore-undone.png` });
      await page.getByTestId('restore-redo').click();
      await page.getByTestId('restore-undo').waitFor();
      await expectSnapshot(repo, afterOperation, 'after Redo');
    });
  }

  it('an operation recorded while the dialog is open: Undo is refused and the branch stays', async () => {
    const repo = historyRepo('newer');
    const { page, repoId } = await openPage(repo);
    await session(page, 'resetToCommit', rev(repo, 'HEAD~1'), 'hard');
    const dialog = await openDialog(page);
    const shownKey = await dialog.getAttribute('data-restore-key');

    // Another operation reaches the core without the page hearing of it.
    await invoke(page, 'rpc_git_reset', { repoId, target: rev(repo, 'HEAD~1'), mode: 'hard' });
    const afterSecond = snapshot(repo);
    const undoCalls = () => relay.calls.filter((call) => call.name === 'rpc_undo_latest_rebase').length;
    const undosBefore = undoCalls();
    await page.getByTestId('restore-undo').click();
    await dialog.locator('[data-testid="restore-notice"][data-notice="newer"]').waitFor();
    assert.notEqual(await dialog.getAttribute('data-restore-key'), shownKey, 'the newer restore point is shown');
    await page.screenshot({ path: `${shots}/restore-newer.png` });
    assert.deepEqual(snapshot(repo), afterSecond, 'nothing was undone');
    assert.equal(undoCalls(), undosBefore, 'an undo was sent');
  });
});

/** A bare `file://` remote that serves filters, holding docs/, src/ and, optionally, a submodule. */
function cloneSourceRepo(name, { submodule = false } = {}) {
  const work = makeRepo(relay, `${name}-work`, { 'docs/guide.md': 'guide\n', 'src/main.c': 'int main;\n', 'README.md': 'r\n' });
  commitFile(relay, work, 'src/main.c', 'int main(void);\n', 'second');
  if (submodule) {
    const library = makeRepo(relay, `${name}-lib`, { 'lib.txt': 'lib\n' });
    relay.git(work, ['-c', 'protocol.file.allow=always', 'submodule', 'add', '-q', `file://${library}`, 'vendor/lib']);
    relay.git(work, ['commit', '-q', '-m', 'add lib']);
  }
  const bare = relay.tempDir(`${name}-remote`);
  relay.git(bare, ['clone', '-q', '--bare', work, '.']);
  relay.git(bare, ['config', 'uploadpack.allowFilter', 'true']);
  return `file://${bare}`;
}

/** The clone form, filled with the URL and the destination, the plan chosen by `shape`. */
async function fillClone(url, parent, folder, shape) {
  const { page } = await openStoresPanel(stack, 'clone', { height: 1000 });
  await page.getByTestId('clone-url').fill(url);
  await page.getByTestId('clone-parent').fill(parent);
  await page.getByTestId('clone-folder').fill(folder);
  await shape(page);
  return page;
}

const advanced = (page) => page.getByTestId('clone-advanced-toggle').click();
const setCheck = async (page, id, on) => {
  const box = page.getByTestId(id);
  if ((await box.isChecked()) !== on) await box.click();
};

// Each row: how the form is set, and what git must then say about the clone.
const CLONE_PLANS = [
  [
    'full',
    async (page) => {
      await page.locator('[data-preset="full"]').click();
      await advanced(page);
      await setCheck(page, 'clone-submodules', false);
    },
    (repo) => {
      assert.equal(relay.git(repo, ['rev-parse', '--is-shallow-repository']).trim(), 'false');
      assert.equal(relay.git(repo, ['config', '--get', 'remote.origin.partialclonefilter'], { allowFailure: true }).status, 1);
      assert.equal(relay.git(repo, ['rev-list', '--count', 'HEAD']).trim(), '2');
    },
  ],
  [
    'blob:none',
    (page) => page.locator('[data-preset="large"]').click(),
    (repo) => {
      assert.equal(relay.git(repo, ['rev-parse', '--is-shallow-repository']).trim(), 'false');
      assert.equal(relay.git(repo, ['config', 'remote.origin.partialclonefilter']).trim(), 'blob:none');
      assert.equal(relay.git(repo, ['config', 'remote.origin.promisor']).trim(), 'true');
    },
  ],
  [
    'depth 1',
    async (page) => {
      await page.locator('[data-preset="full"]').click();
      await advanced(page);
      await setCheck(page, 'clone-shallow', true);
      await page.getByTestId('clone-depth').fill('1');
    },
    (repo) => {
      assert.equal(relay.git(repo, ['rev-parse', '--is-shallow-repository']).trim(), 'true');
      assert.equal(relay.git(repo, ['rev-list', '--count', 'HEAD']).trim(), '1');
    },
  ],
  [
    'cone sparse',
    async (page) => {
      await page.locator('[data-preset="full"]').click();
      await advanced(page);
      await setCheck(page, 'clone-sparse', true);
      await page.getByTestId('clone-patterns').fill('docs');
    },
    (repo) => {
      assert.equal(relay.git(repo, ['sparse-checkout', 'list']).trim(), 'docs');
      assert.equal(relay.git(repo, ['config', 'core.sparseCheckoutCone']).trim(), 'true');
      assert.equal(existsSync(join(repo, 'docs', 'guide.md')), true);
      assert.equal(existsSync(join(repo, 'src', 'main.c')), false);
    },
  ],
  [
    'submodules',
    async (page) => {
      await page.locator('[data-preset="full"]').click();
      await advanced(page);
      await setCheck(page, 'clone-submodules', true);
    },
    (repo) => {
      const status = relay.git(repo, ['submodule', 'status']).trimEnd();
      assert.match(status, /^ [0-9a-f]{40} vendor\/lib/, `the submodule is checked out: ${status}`);
      assert.equal(readFileSync(join(repo, 'vendor', 'lib', 'lib.txt'), 'utf8'), 'lib\n');
    },
  ],
];

describe('clone on the real core', { skip }, () => {
  before(() => {
    // Submodules from a `file://` remote, as the user's global settings would allow them.
    relay.git(relay.tempDir('config'), ['config', '--global', 'protocol.file.allow', 'always']);
  });
  // The later groups share this harness's settings: they see git's default again.
  after(() => {
    relay.git(relay.tempDir('config'), ['config', '--global', '--unset', 'protocol.file.allow']);
  });

  for (const [name, shape, check] of CLONE_PLANS) {
    it(`a ${name} clone is what git then reports, and opens`, async () => {
      const url = cloneSourceRepo(name.replace(/\W+/g, '-'), { submodule: name === 'submodules' });
      const parent = relay.tempDir('clones');
      const page = await fillClone(url, parent, 'copy', shape);
      if (name === 'cone sparse') await page.screenshot({ path: `${shots}/clone-plan.png`, fullPage: true });
      await page.getByTestId('clone-submit').click();
      const repo = join(parent, 'copy');
      const opened = await eventually(
        () => page.evaluate(() => window.stores.repo.getState().path),
        (path) => path === repo,
      );
      assert.equal(opened, repo, 'the clone was opened');
      assert.equal(relay.git(repo, ['rev-parse', '--show-toplevel']).trim(), repo);
      check(repo);
    });
  }

  it('URLs that would make git run a command or read an option are refused, and nothing is created', async () => {
    const parent = relay.tempDir('refused');
    const marker = join(parent, 'ran');
    for (const [url, folder, said] of [
      [`ext::sh -c touch% ${marker}`, 'ext', "transport 'ext' not allowed"],
      // Taken as the name of a repository, never as an option.
      [`--upload-pack=touch ${marker}`, 'dash', `repository '--upload-pack=touch ${marker}' does not exist`],
    ]) {
      const page = await fillClone(url, parent, folder, (p) => p.locator('[data-preset="full"]').click());
      await page.getByTestId('clone-submit').click();
      const dialog = page.getByRole('dialog').filter({ hasNot: page.getByTestId('clone-form') });
      await eventually(
        () => dialog.count(),
        (count) => count > 0,
      );
      assert.ok((await dialog.count()) > 0, `a recovery dialog for ${url}`);
      assert.ok((await dialog.first().innerText()).includes(said), `the dialog shows git's answer: ${await dialog.first().innerText()}`);
      assert.equal(existsSync(join(parent, folder)), false, `${folder} was created`);
      assert.equal(await page.getByTestId('clone-url').inputValue(), url, 'the fields are kept');
    }
    assert.equal(existsSync(marker), false, 'git ran a command from the URL');
  });
});

/** Clones of one bare remote, each left in the state its name says, as git makes them. */
function fleetRepos() {
  const seed = makeRepo(relay, 'fleet-seed', { 'shared.txt': 'base\n', 'other.txt': 'o\n' });
  const bare = relay.tempDir('fleet-remote');
  relay.git(bare, ['clone', '-q', '--bare', seed, '.']);
  const clone = (name) => {
    const path = relay.tempDir(name);
    relay.git(path, ['clone', '-q', `file://${bare}`, '.']);
    return path;
  };
  const conflict = clone('conflict');
  const diverged = clone('diverged');
  const dirty = clone('dirty');
  const behind = clone('behind');
  // The remote moves on by one commit.
  commitFile(relay, seed, 'shared.txt', 'remote\n', 'remote change');
  relay.git(seed, ['push', '-q', `file://${bare}`, 'main']);
  for (const repo of [conflict, diverged, behind]) relay.git(repo, ['fetch', '-q']);
  commitFile(relay, diverged, 'other.txt', 'local\n', 'local change');
  commitFile(relay, conflict, 'shared.txt', 'local\n', 'local change');
  relay.git(conflict, ['merge', '-q', '@{u}'], { allowFailure: true });
  writeFiles(dirty, { 'other.txt': 'edited\n', 'new.txt': 'new\n' });
  return { conflict, diverged, dirty, behind };
}

describe('fleet radar on the real core', { skip }, () => {
  it('tabs in conflict, diverged, dirty and behind read as git counts them', async () => {
    const repos = fleetRepos();
    const { page } = await openStoresPanel(stack, 'fleet');
    const tabIds = {};
    for (const [name, path] of Object.entries(repos)) {
      tabIds[name] = await page.evaluate(
        async ([tabName, repoPath]) => {
          await window.stores.repo.getState().open(repoPath);
          const { repoId, path: shown } = window.stores.repo.getState();
          const tabs = window.stores.tabs;
          tabs.getState().actions.addTab(shown, tabName);
          const tab = tabs.getState().tabs.find((entry) => entry.path === shown);
          tabs.getState().actions.setTabRepoId(tab.id, repoId);
          return tab.id;
        },
        [name, path],
      );
    }
    await page.getByTestId('fleet-refresh').click();
    const row = (name) => page.locator(`tr[data-entry="${tabIds[name]}"]`);
    const states = await eventually(
      () => Promise.all(Object.keys(repos).map((name) => row(name).getAttribute('data-state'))),
      (values) => values.join() === 'conflict,diverged,dirty,behind',
    );
    assert.deepEqual(states, ['conflict', 'diverged', 'dirty', 'behind']);

    const unmerged = new Set(
      relay
        .git(repos.conflict, ['ls-files', '-u'])
        .trim()
        .split('\n')
        .map((line) => line.split('\t')[1]),
    ).size;
    assert.equal(unmerged, 1);
    assert.equal(await row('conflict').getByTestId('fleet-attention').innerText(), `${unmerged} conflict`);
    const [ahead, behindBy] = relay.git(repos.diverged, ['rev-list', '--left-right', '--count', 'HEAD...@{u}']).trim().split(/\s+/);
    assert.equal(await row('diverged').getByTestId('fleet-attention').innerText(), `Local: Diverged +${ahead}/-${behindBy}`);
    const changed = relay.git(repos.dirty, ['status', '--porcelain=v2', '--untracked-files=all']).trim().split('\n').length;
    assert.equal(await row('dirty').getByTestId('fleet-attention').innerText(), `Local changes: ${changed} files`);
    const [, behindOnly] = relay.git(repos.behind, ['rev-list', '--left-right', '--count', 'HEAD...@{u}']).trim().split(/\s+/);
    assert.equal(await row('behind').getByTestId('fleet-attention').innerText(), `Local: ${behindOnly} behind`);
    await page.screenshot({ path: `${shots}/fleet.png`, fullPage: true });
  });
});

/** `git worktree list --porcelain` as {path: branch or "detached"}. */
function gitWorktrees(repo) {
  const listed = {};
  for (const block of relay.git(repo, ['worktree', 'list', '--porcelain']).trim().split('\n\n')) {
    const lines = block.split('\n');
    const path = lines.find((line) => line.startsWith('worktree '))?.slice('worktree '.length);
    const branch = lines.find((line) => line.startsWith('branch '))?.slice('branch '.length) ?? 'detached';
    if (path) listed[path] = branch;
  }
  return listed;
}

async function opsPage(repo) {
  const { page } = await openStoresPanel(stack, 'ops', { height: 1000 });
  await page.evaluate((path) => window.stores.repo.getState().open(path), repo);
  await page.locator(`[data-worktree="${repo}"]`).waitFor();
  return page;
}

describe('worktrees from the operations stage on the real core', { skip }, () => {
  it('creates a linked worktree on a new branch, refuses to delete a dirty one and deletes a clean one', async () => {
    const repo = makeRepo(relay, 'worktrees', { 'README.md': 'r\n' });
    const parent = relay.tempDir('linked');
    const page = await opsPage(repo);

    const clean = join(parent, 'feature');
    await page.getByTestId('ops-worktree-new').click();
    const form = page.getByTestId('ops-worktree-form');
    await page.getByTestId('ops-worktree-path').fill(clean);
    await form.getByPlaceholder('new-branch-name').fill('feature');
    await form.getByRole('button', { name: 'Create Worktree' }).click();
    await page.locator(`[data-worktree="${clean}"]`).waitFor();
    assert.deepEqual(gitWorktrees(repo), { [repo]: 'refs/heads/main', [clean]: 'refs/heads/feature' });

    const dirty = join(parent, 'dirty');
    relay.git(repo, ['worktree', 'add', '-q', '-b', 'scratch', dirty]);
    writeFiles(dirty, { 'notes.txt': 'unsaved\n' });
    await page.evaluate(() => window.stores.worktrees.getState().refresh());
    await page.locator(`[data-worktree="${dirty}"]`).waitFor();
    await page.screenshot({ path: `${shots}/ops-worktrees.png`, fullPage: true });

    await page.locator(`[data-worktree="${dirty}"] [data-action="delete"]`).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Delete worktree' }).click();
    await page.getByText('contains modified or untracked files', { exact: false }).first().waitFor();
    assert.equal(existsSync(join(dirty, 'notes.txt')), true, 'the dirty worktree lost its file');
    assert.ok(dirty in gitWorktrees(repo), 'the dirty worktree was unregistered');
    if (await dialog.count()) await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await page.locator(`[data-worktree="${clean}"] [data-action="delete"]`).click();
    await dialog.getByRole('button', { name: 'Delete worktree' }).click();
    await page.locator(`[data-worktree="${clean}"]`).waitFor({ state: 'detached' });
    assert.deepEqual(gitWorktrees(repo), { [repo]: 'refs/heads/main', [dirty]: 'refs/heads/scratch' });
    assert.equal(existsSync(clean), false, 'the clean worktree folder is still on disk');
    assert.equal(relay.git(repo, ['rev-parse', '--verify', 'refs/heads/feature']).trim().length, 40, 'its branch is kept');
  });
});

describe('repository picker on the real core', { skip }, () => {
  async function picker(flow) {
    const { page } = await openStoresPanel(stack, flow);
    return page;
  }
  const openedPath = (page) => page.evaluate(() => window.stores.repo.getState().path);

  it('opens a repository, and initialises a folder holding files without touching them', async () => {
    const repo = makeRepo(relay, 'picked');
    let page = await picker('open');
    await page.getByTestId('picker-path').fill(repo);
    await page.getByTestId('picker-submit').click();
    assert.equal(
      await eventually(
        () => openedPath(page),
        (path) => path === repo,
      ),
      repo,
    );

    const folder = relay.tempDir('plain');
    writeFiles(folder, { 'notes.md': '# notes\n', 'src/a.c': 'int a;\n' });
    const files = workTree(folder);
    page = await picker('init');
    await page.getByTestId('picker-path').fill(folder);
    await page.getByTestId('picker-submit').click();
    assert.equal(
      await eventually(
        () => openedPath(page),
        (path) => path === folder,
      ),
      folder,
    );
    assert.equal(relay.git(folder, ['rev-parse', '--show-toplevel']).trim(), folder);
    assert.equal(relay.git(folder, ['symbolic-ref', 'HEAD']).trim(), 'refs/heads/main');
    assert.deepEqual(workTree(folder), files, 'the files changed');
    assert.equal(relay.git(folder, ['ls-files']).trim(), '', 'files were staged');
  });

  it('a folder that is no repository gets the offer to initialise it, which keeps its files', async () => {
    const folder = relay.tempDir('not-a-repo');
    writeFiles(folder, { 'keep.txt': 'keep\n' });
    const files = workTree(folder);
    const page = await picker('open');
    await page.getByTestId('picker-path').fill(folder);
    await page.getByTestId('picker-submit').click();
    const offer = page.getByRole('button', { name: 'Initialize repository here' });
    await offer.waitFor();
    assert.equal(relay.git(folder, ['rev-parse', '--git-dir'], { allowFailure: true }).status, 128, 'a repository was made before the offer');
    await page.screenshot({ path: `${shots}/picker-init-offer.png` });
    await offer.click();
    assert.equal(
      await eventually(
        () => openedPath(page),
        (path) => path === folder,
      ),
      folder,
    );
    assert.equal(relay.git(folder, ['rev-parse', '--show-toplevel']).trim(), folder);
    assert.equal(relay.git(folder, ['symbolic-ref', 'HEAD']).trim(), 'refs/heads/main');
    assert.deepEqual(workTree(folder), files);
  });
});

describe('sparse checkout and maintenance from the operations stage on the real core', { skip }, () => {
  it('folders dropped from a file manager become the cone git checks out; a folder elsewhere is refused', async () => {
    const repo = makeRepo(relay, 'sparse-drop', {
      'docs/guide.md': 'g\n',
      'src/app/main.c': 'm\n',
      'src/app/ui/view.c': 'v\n',
      'src/lib.c': 'l\n',
      'tools/t.sh': 't\n',
      'README.md': 'r\n',
    });
    const page = await opsPage(repo);
    const include = page.getByTestId('ops-sparse-include');
    await dropOnSparseInclude(page, `# from the file manager\nfile://${encodeURI(join(repo, 'src', 'app'))}/`);
    await eventually(
      () => include.inputValue(),
      (value) => value === 'src/app/**',
    );
    await dropOnSparseInclude(page, `file://${encodeURI(relay.tempDir('elsewhere'))}/`);
    await page.getByTestId('ops-sparse-drop-error').waitFor();
    assert.equal(await include.inputValue(), 'src/app/**');

    await page.getByTestId('ops-sparse-review').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Apply sparse checkout' }).click();
    await page.getByText('Profile applied successfully.').waitFor();
    assert.equal(relay.git(repo, ['sparse-checkout', 'list']).trim(), 'src/app');
    assert.equal(existsSync(join(repo, 'src', 'app', 'main.c')), true);
    assert.equal(existsSync(join(repo, 'src', 'app', 'ui', 'view.c')), true, 'a folder below the dropped one is missing');
    assert.equal(existsSync(join(repo, 'tools', 't.sh')), false);
    assert.equal(existsSync(join(repo, 'README.md')), true, 'files at the root stay in a cone');
  });

  it('a saved profile loads back into the lists and applies as git checks it out', async () => {
    const repo = makeRepo(relay, 'sparse-profiles', { 'docs/guide.md': 'g\n', 'src/app.c': 'a\n', 'tools/t.sh': 't\n' });
    const page = await opsPage(repo);
    const include = page.getByTestId('ops-sparse-include');
    const section = page.getByTestId('ops-sparse-section');
    // Until the first apply lands the work tree is not sparse, and git refuses to list.
    const sparseList = () => {
      const result = relay.git(repo, ['sparse-checkout', 'list'], { allowFailure: true });
      return result.status === 0 ? result.stdout.trim() : null;
    };
    // A profile is the view the repository has: applied first, then saved.
    await include.fill('docs');
    await page.getByTestId('ops-sparse-review').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Apply sparse checkout' }).click();
    await eventually(sparseList, (list) => list === 'docs');
    await section.getByPlaceholder('Profile Name').fill('Docs only');
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByText('Docs only').waitFor();

    // Another view applied, then the profile loaded and applied again. The page reads the
    // view back after applying; the profile is loaded once that read is in (its Review button
    // is offered again), so the read cannot land over the loaded profile.
    await include.fill('src');
    await page.getByTestId('ops-sparse-review').click();
    const sent = relay.calls.length;
    await page.getByRole('dialog').getByRole('button', { name: 'Apply sparse checkout' }).click();
    await eventually(
      () => relay.git(repo, ['sparse-checkout', 'list']).trim(),
      (list) => list === 'src',
    );
    await eventually(() => relay.calls.slice(sent).some((call) => call.name === 'rpc_sparse_get_profile'), Boolean);
    await eventually(() => page.getByTestId('ops-sparse-review').isEnabled(), Boolean);
    assert.equal(existsSync(join(repo, 'docs', 'guide.md')), false);
    await section.locator('li', { hasText: 'Docs only' }).getByRole('button', { name: 'Load' }).click();
    assert.equal(
      await eventually(
        () => include.inputValue(),
        (value) => value === 'docs',
      ),
      'docs',
    );
    assert.equal(relay.git(repo, ['sparse-checkout', 'list']).trim(), 'src', 'loading a profile changed the work tree before it was applied');
    await page.getByTestId('ops-sparse-review').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Apply sparse checkout' }).click();
    await eventually(
      () => relay.git(repo, ['sparse-checkout', 'list']).trim(),
      (list) => list === 'docs',
    );
    assert.equal(relay.git(repo, ['sparse-checkout', 'list']).trim(), 'docs');
    assert.deepEqual(
      [existsSync(join(repo, 'docs', 'guide.md')), existsSync(join(repo, 'src', 'app.c')), existsSync(join(repo, 'tools', 't.sh'))],
      [true, false, false],
    );

    // A fresh page of the same repository still lists the profile.
    const again = await opsPage(repo);
    await again.getByTestId('ops-sparse-section').getByText('Docs only').waitFor();
  });

  it("the partial clone section configures the open repository's remote as a promisor with the chosen filter", async () => {
    const bare = relay.tempDir('partial-stage-remote');
    relay.git(bare, ['init', '-q', '--bare']);
    const repo = makeRepo(relay, 'partial-stage');
    relay.git(repo, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(repo, ['push', '-q', 'origin', 'main']);
    const page = await opsPage(repo);
    const section = page.getByTestId('ops-partial-section');
    await section.getByRole('button', { name: /Blobless \(Recommended\)/ }).click();
    assert.equal(await page.getByTestId('ops-partial-filter').inputValue(), 'blob:none');
    await section.getByRole('button', { name: 'Apply Configuration' }).click();
    await section.getByText('Settings applied.').waitFor();
    assert.equal(relay.git(repo, ['config', 'remote.origin.promisor']).trim(), 'true');
    assert.equal(relay.git(repo, ['config', 'remote.origin.partialclonefilter']).trim(), 'blob:none');
    // Without a filter nothing is sent, and the refusal is said.
    await section.getByRole('button', { name: /Full Clone/ }).click();
    await section.getByRole('button', { name: 'Apply Configuration' }).click();
    assert.equal(await page.getByTestId('ops-partial-error').innerText(), 'Filter is required (e.g., blob:none).');
    assert.equal(relay.git(repo, ['config', 'remote.origin.partialclonefilter']).trim(), 'blob:none');

    // A fresh page shows what the repository is configured with.
    const again = await opsPage(repo);
    await eventually(
      () => again.getByTestId('ops-partial-filter').inputValue(),
      (value) => value === 'blob:none',
    );
    assert.equal(await again.getByTestId('ops-partial-filter').inputValue(), 'blob:none');
  });

  it('garbage collection packs the loose objects git counted', async () => {
    const repo = makeRepo(relay, 'gc', { 'a.txt': 'a\n' });
    for (let i = 0; i < 5; i += 1) commitFile(relay, repo, `f${i}.txt`, `${i}\n`);
    const count = (key) =>
      Number(
        /^(\S+): (\d+)$/m.exec(
          relay
            .git(repo, ['count-objects', '-v'])
            .split('\n')
            .find((line) => line.startsWith(`${key}:`)),
        )[2],
      );
    assert.ok(count('count') > 0);
    const page = await opsPage(repo);
    await page.getByTestId('ops-maintenance-gc').click();
    await page.getByText('Maintenance completed successfully.').waitFor();
    assert.equal(count('count'), 0, 'loose objects remain');
    assert.ok(count('in-pack') > 0);
  });
});

describe('the operations stage during a merge on the real core', { skip }, () => {
  it('shows the conflict workspace beside the evidence rail, and resolving and continuing there makes the merge commit', async () => {
    const repo = makeRepo(relay, 'ops-merge', { 'app.txt': 'base\n' });
    forkBranch(relay, repo, 'topic', ['app.txt', 'theirs\n', 'topic change'], ['app.txt', 'ours\n', 'main change']);
    relay.git(repo, ['merge', '-q', 'topic'], { allowFailure: true });
    assert.equal(relay.git(repo, ['ls-files', '-u']).trim().split('\n').length, 3);

    const { page } = await openStoresPanel(stack, 'ops');
    await page.evaluate((path) => window.stores.repo.getState().open(path), repo);
    await page.locator('[data-testid="ops-stage"][data-layout="conflict"]').waitFor();
    await page.getByTestId('ops-conflict-evidence').waitFor();
    await page.getByTestId('side-theirs').click();
    await page.getByText('1 / 1 Resolved').waitFor();
    assert.equal(relay.git(repo, ['ls-files', '-u']).trim(), '', 'git still lists the conflict');
    await page.screenshot({ path: `${shots}/ops-conflict.png` });
    await page.getByTestId('conflict-continue').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue Merge' }).click();
    await page.locator('[data-testid="ops-stage"]:not([data-layout="conflict"])').waitFor();
    assert.equal(relay.git(repo, ['rev-parse', '-q', '--verify', 'MERGE_HEAD'], { allowFailure: true }).status, 1, 'the merge is still in progress');
    assert.equal(relay.git(repo, ['rev-list', '--parents', '-1', 'HEAD']).trim().split(' ').length, 3, 'HEAD is no merge commit');
    assert.equal(readFileSync(join(repo, 'app.txt'), 'utf8'), 'theirs\n');
  });
});

// The SDK is installed for the sidecar's own client tests (scripts/setup.sh runs `npm ci` there).
const sdk = fileURLToPath(new URL('../../../core/mcp-sidecar/tests/sdk/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url));
const sidecar = skip ? null : join(dirname(realpathSync(harnessProgram())), 'ostrel-mcp-sidecar');
const agentSkip =
  skip ||
  (!existsSync(sidecar)
    ? 'ostrel-mcp-sidecar is not built beside the harness'
    : !existsSync(join(sdk, 'client', 'index.js'))
      ? 'the MCP SDK is not installed in core/mcp-sidecar/tests/sdk (run scripts/setup.sh)'
      : false);

describe('the agent control panel on the real core', { skip: agentSkip }, () => {
  it("shows the audit events of an agent's read calls after a refresh, and keeps the policy switches", async () => {
    const repo = makeRepo(relay, 'agent-audit');
    const { Client } = await import(pathToFileURL(join(sdk, 'client', 'index.js')).href);
    const { StdioClientTransport } = await import(pathToFileURL(join(sdk, 'client', 'stdio.js')).href);
    const transport = new StdioClientTransport({
      command: sidecar,
      args: [],
      env: { PATH: process.env.PATH, HOME: relay.env.HOME, OSTREL_RUN_DIR: relay.env.OSTREL_RUN_DIR },
      stderr: 'pipe',
    });
    const agent = new Client({ name: 'ostrel-ops-e2e-agent', version: '1.0.0' });
    await agent.connect(transport);
    try {
      for (const name of ['repo.status', 'repo.refs']) {
        const result = await agent.callTool({ name, arguments: { repoPath: repo } });
        assert.notEqual(result.isError, true, JSON.stringify(result));
      }
    } finally {
      await agent.close();
    }
    const logged = readFileSync(join(relay.env.OSTREL_RUN_DIR, 'audit', 'mcp.jsonl'), 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));
    const calledTools = logged.map((entry) => entry.tool).filter((tool) => tool === 'repo.status' || tool === 'repo.refs');
    assert.deepEqual(calledTools, ['repo.status', 'repo.refs'], JSON.stringify(logged));

    const { page } = await openStoresPanel(stack, 'ops', { repo });
    const panel = page.getByTestId('agent-control');
    await panel.getByRole('button', { name: 'Refresh audit' }).click();
    const shownTools = await eventually(
      () => panel.locator('[data-audit]').evaluateAll((rows) => rows.map((row) => row.querySelector('span').textContent)),
      (tools) => tools.includes('repo.status') && tools.includes('repo.refs'),
    );
    assert.ok(shownTools.includes('repo.status') && shownTools.includes('repo.refs'), JSON.stringify(shownTools));
    // Newest first, as the log was written.
    assert.ok(shownTools.indexOf('repo.refs') < shownTools.indexOf('repo.status'), JSON.stringify(shownTools));
    const successes = logged.filter((entry) => (entry.event_type ?? entry.eventType) === 'tool_call' && entry.result === 'success').length;
    assert.equal(await panel.locator('[data-tile="toolCalls"] span').innerText(), String(successes));
    await page.getByTestId('agent-control').screenshot({ path: `${shots}/agent-audit.png` });

    // The read switch: the page keeps it, and tells the application.
    const readSwitch = panel.getByTestId('agent-policy-read');
    assert.equal(await readSwitch.isChecked(), true);
    await readSwitch.click();
    await eventually(
      () => relay.calls.filter((call) => call.name === 'rpc_agent_mcp_set_policy').length,
      (count) => count > 0,
    );
    const [sent] = relay.calls.filter((call) => call.name === 'rpc_agent_mcp_set_policy');
    assert.equal(sent.args.policy.readOnlyAutoRun, false);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('ostrel.agentControl.policy')));
    assert.deepEqual(stored, {
      readOnlyAutoRun: false,
      preferSemanticDiffs: true,
      writePreviewRequired: true,
      destructiveCheckpointRequired: true,
      credentialAccessBlocked: true,
    });
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready');
    await page.getByTestId('agent-policy-read').waitFor();
    assert.equal(await page.getByTestId('agent-policy-read').isChecked(), false, 'the switch came back on after a reload');
  });
});
