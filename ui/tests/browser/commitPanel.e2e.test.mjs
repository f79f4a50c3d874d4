// The commit panel, the diff panel's hunk staging and the three-way lens on the real core (through
// the relay), with git on the same or a twin repository as the oracle.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, settled } from './browser.mjs';
import {
  caughtUp,
  commitFile,
  eventually,
  expectStatusMatchesGit,
  forkBranch,
  harnessSkip,
  makeRepo,
  openRepo,
  openStoresPanel,
  useStack,
  writeFiles,
} from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/commit-e2e', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

/** The stores page with the diff, the commit panel and the merge tools mounted on the repository. */
async function openPanel(repo) {
  const { page, repoId } = await openStoresPanel(stack, 'commit', { height: 800, repo });
  await expectStatusMatchesGit(page, relay, repo);
  return { page, repoId };
}

const git = (repo, ...args) => relay.git(repo, args);
// git apply rewrites a file by removing it and writing it anew: a read in between finds nothing.
const readWhileRewritten = (path) => {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
};
const row = (page, path, staged) => page.locator(`[data-testid="change-row"][data-path="${path}"][data-staged="${staged}"]`);
/** The row's own button, shown while the row is hovered. */
async function press(page, path, staged, action) {
  await row(page, path, staged).hover();
  await page.getByRole('button', { name: `${action} ${path}`, exact: true }).click();
}
const numbered = (count, changes = {}) => Array.from({ length: count }, (_, index) => changes[index + 1] ?? `line ${index + 1}`).join('\n') + '\n';

describe('commit panel, hunk staging and the lens on the real core', { skip }, () => {
  useStack({ shots }, started);

  it('stages by double click and buttons, unstages "a b.txt", then commits exactly what git has staged', async () => {
    const repo = makeRepo(relay, 'panel-files', { '-n': 'n\n', 'a b.txt': 'space\n', 'keep.txt': 'keep\n' });
    git(repo, 'config', 'user.name', 'Ann Tester');
    git(repo, 'config', 'user.email', 'ann@example.com');
    writeFiles(repo, { '-n': 'n changed\n', 'a b.txt': 'space changed\n', 'keep.txt': 'keep changed\n', 'pages/[id].tsx': 'new\n' });
    const { page } = await openPanel(repo);

    await row(page, '-n', 'false').dblclick();
    await row(page, '-n', 'true').waitFor();
    await press(page, 'pages/[id].tsx', 'false', 'Stage');
    await row(page, 'pages/[id].tsx', 'true').waitFor();
    await press(page, 'a b.txt', 'false', 'Stage');
    await row(page, 'a b.txt', 'true').waitFor();
    await press(page, 'a b.txt', 'true', 'Unstage');
    await row(page, 'a b.txt', 'false').waitFor();
    await expectStatusMatchesGit(page, relay, repo);
    assert.deepEqual(git(repo, 'diff', '--cached', '--name-only', '-z').split('\0').filter(Boolean), ['-n', 'pages/[id].tsx']);
    await page.screenshot({ path: `${shots}/panel-staged.png` });

    await page.getByTestId('commit-subject').fill('Stage two <img src=x onerror=alert(1)>');
    await page.getByTestId('commit-description').fill('Body line');
    await page.getByTestId('commit-button').click();
    await eventually(
      () => git(repo, 'rev-list', '--count', 'HEAD').trim(),
      (count) => count === '2',
    );
    assert.equal(git(repo, 'log', '-1', '--format=%B'), 'Stage two <img src=x onerror=alert(1)>\n\nBody line\n\n');
    assert.deepEqual(git(repo, 'show', '--name-only', '--format=', 'HEAD').trim().split('\n'), ['-n', 'pages/[id].tsx']);
    await expectStatusMatchesGit(page, relay, repo);
    assert.equal(await page.locator('img').count(), 0);
  });

  it('stages by pointer drag and a dragged folder, discards one file and then all unstaged changes; Enter opens a diff and Escape closes the dialog before the overlay', async () => {
    const repo = makeRepo(relay, 'panel-drag', { 'src/a.ts': 'a\n', 'src/b.ts': 'b\n', 'drag.txt': 'drag\n', 'one.txt': 'one\n', 'two.txt': 'two\n' });
    writeFiles(repo, {
      'src/a.ts': 'a changed\n',
      'src/b.ts': 'b changed\n',
      'drag.txt': 'drag changed\n',
      'one.txt': 'one changed\n',
      'two.txt': 'two changed\n',
      'new.txt': 'untracked\n',
    });
    const { page } = await openPanel(repo);
    const staged = () => git(repo, 'diff', '--cached', '--name-only').trim().split('\n').filter(Boolean).sort();

    // A drag with the pointer from the unstaged row into the staged section, where the native
    // mechanism starts no drag (as in a window without one): the page's own pointer drag has to
    // stage it. Here Chromium would start a native drag, which cancels the pointer's events, so its
    // drag start is refused before the page sees it. The boxes are read once the panel has stopped
    // moving and the pointer rests on the row.
    await page.evaluate(() => {
      window.__refuseNativeDrag = (event) => {
        event.preventDefault();
        event.stopImmediatePropagation();
      };
      window.addEventListener('dragstart', window.__refuseNativeDrag, true);
    });
    await settled(page);
    await row(page, 'drag.txt', 'false').hover();
    const from = await row(page, 'drag.txt', 'false').boundingBox();
    const to = await page.getByTestId('section-staged').boundingBox();
    await page.mouse.move(from.x + 30, from.y + from.height / 2);
    await page.mouse.down();
    for (let step = 1; step <= 8; step++) await page.mouse.move(from.x + 30, from.y + ((to.y + to.height / 2 - from.y) * step) / 8);
    await page.locator('[data-testid="section-staged"][data-drop-target="true"]').waitFor();
    await page.mouse.up();
    await page.evaluate(() => window.removeEventListener('dragstart', window.__refuseNativeDrag, true));
    await eventually(staged, (paths) => paths.includes('drag.txt'));
    assert.deepEqual(staged(), ['drag.txt']);
    await expectStatusMatchesGit(page, relay, repo);

    // In the tree, a folder dragged to the staged section stages every file under it.
    await page.getByRole('button', { name: 'Show changes as tree' }).click();
    await page.getByTestId('section-unstaged').getByRole('button', { name: 'Folder src' }).dragTo(page.getByTestId('section-staged'));
    await eventually(staged, (paths) => paths.length === 3);
    assert.deepEqual(staged(), ['drag.txt', 'src/a.ts', 'src/b.ts']);
    await expectStatusMatchesGit(page, relay, repo);
    await page.screenshot({ path: `${shots}/panel-tree-staged.png` });
    await page.getByRole('button', { name: 'Show changes as list' }).click();

    // Enter on a row opens its diff; Escape closes the discard dialog first, then the overlay.
    await row(page, 'one.txt', 'false').focus();
    await page.keyboard.press('Enter');
    await page.getByTestId('diff-overlay').getByTestId('diff-path').getByText('one.txt', { exact: true }).waitFor();
    await press(page, 'one.txt', 'false', 'Discard');
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Discard file' }).waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.getByTestId('diff-overlay').count(), 1, 'the overlay stays while a dialog closes');
    await page.keyboard.press('Escape');
    await page.getByTestId('diff-overlay').waitFor({ state: 'detached' });

    await press(page, 'one.txt', 'false', 'Discard');
    await dialog.getByRole('button', { name: 'Discard file' }).click();
    await eventually(
      () => readWhileRewritten(join(repo, 'one.txt')),
      (text) => text === 'one\n',
    );
    await expectStatusMatchesGit(page, relay, repo);

    const stagedBefore = git(repo, 'diff', '--cached');
    await page.getByTestId('section-unstaged').getByRole('button', { name: 'Discard All' }).click();
    await dialog.getByRole('button', { name: 'Discard all' }).click();
    await eventually(
      () => git(repo, 'status', '--porcelain=v2', '-z', '--untracked-files=all'),
      (text) => !text.includes('two.txt') && !text.includes('new.txt'),
    );
    assert.equal(readFileSync(join(repo, 'two.txt'), 'utf8'), 'two\n');
    assert.equal(existsSync(join(repo, 'new.txt')), false, 'the untracked file is gone');
    assert.equal(git(repo, 'diff', '--cached'), stagedBefore, 'staged changes are kept');
    assert.equal(git(repo, 'diff'), '');
    await expectStatusMatchesGit(page, relay, repo);
  });

  it('commits with sign-off, amends only the message, and keeps the texts when the pre-commit hook refuses', async () => {
    const repo = makeRepo(relay, 'panel-commit', { 'a.txt': 'a\n' });
    git(repo, 'config', 'user.name', 'Ann Tester');
    git(repo, 'config', 'user.email', 'ann@example.com');
    writeFiles(repo, { 'a.txt': 'a changed\n' });
    git(repo, 'add', 'a.txt');
    const { page } = await openPanel(repo);
    const subject = page.getByTestId('commit-subject');
    const description = page.getByTestId('commit-description');

    await subject.fill('Signed change');
    await page.getByLabel('Sign-off (DCO)').check();
    await page.getByTestId('commit-button').click();
    await eventually(
      () => git(repo, 'rev-list', '--count', 'HEAD').trim(),
      (count) => count === '2',
    );
    const trailers = relay.git(repo, ['interpret-trailers', '--parse'], { input: git(repo, 'log', '-1', '--format=%B') });
    assert.equal(trailers, 'Signed-off-by: Ann Tester <ann@example.com>\n');
    const tree = git(repo, 'rev-parse', 'HEAD^{tree}');

    // Nothing staged: the amend rewrites the message only.
    await expectStatusMatchesGit(page, relay, repo);
    await page.getByLabel('Amend Last Commit').check();
    await subject.fill('Reworded change');
    await page.getByTestId('commit-button').click();
    await eventually(
      () => git(repo, 'log', '-1', '--format=%s').trim(),
      (text) => text === 'Reworded change',
    );
    assert.equal(git(repo, 'rev-list', '--count', 'HEAD').trim(), '2');
    assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), tree);

    writeFiles(repo, { '.git/hooks/pre-commit': '#!/bin/sh\necho "hook says no" >&2\nexit 1\n' });
    chmodSync(join(repo, '.git/hooks/pre-commit'), 0o755);
    writeFiles(repo, { 'a.txt': 'a again\n' });
    git(repo, 'add', 'a.txt');
    await expectStatusMatchesGit(page, relay, repo);
    if (await page.getByLabel('Amend Last Commit').isChecked()) await page.getByLabel('Amend Last Commit').uncheck();
    await subject.fill('Refused by the hook');
    await description.fill('Keep this text');
    const head = git(repo, 'rev-parse', 'HEAD');
    await page.getByTestId('commit-button').click();
    await page.getByRole('dialog').waitFor();
    assert.equal(git(repo, 'rev-parse', 'HEAD'), head);
    assert.equal(await subject.inputValue(), 'Refused by the hook');
    assert.equal(await description.inputValue(), 'Keep this text');
    await page.screenshot({ path: `${shots}/commit-hook-refused.png` });
  });

  it('"Amend Last Commit" fills in the last message, body and all, whichever answer arrives first; typed text and an untick win over a late answer', async () => {
    const message = 'Old subject\n\nFirst body paragraph\nwith a second line\n\nSigned-off-by: Ann Tester <ann@example.com>\n';
    const template = join(relay.tempDir('template'), 'template.txt');
    writeFileSync(template, 'Template subject\n\nTemplate body\n');
    const cases = [
      // Which answer the test holds back, and what happens while it is held.
      { name: 'message late', held: 'rpc_commit_details', meanwhile: null, expect: 'old' },
      { name: 'configuration late', held: 'rpc_repo_get_config', meanwhile: null, expect: 'old' },
      { name: 'typed while the message is late', held: 'rpc_commit_details', meanwhile: 'type', expect: 'typed' },
      { name: 'unticked while the message is late', held: 'rpc_commit_details', meanwhile: 'untick', expect: 'template' },
    ];
    for (const entry of cases) {
      const repo = makeRepo(relay, 'amend-message', { 'a.txt': 'a\n' });
      git(repo, 'config', 'user.name', 'Ann Tester');
      git(repo, 'config', 'user.email', 'ann@example.com');
      git(repo, 'config', 'commit.template', template);
      writeFiles(repo, { 'a.txt': 'a changed\n' });
      relay.git(repo, ['commit', '-q', '--cleanup=verbatim', '-aF', '-'], { input: message });
      const { page } = await openStoresPanel(stack, 'commit', { height: 800 });
      const release = relay.hold(entry.held);
      try {
        await openRepo(page, repo);
        const subject = page.getByTestId('commit-subject');
        const description = page.getByTestId('commit-description');
        if (entry.held !== 'rpc_repo_get_config')
          await eventually(
            () => subject.inputValue(),
            (text) => text === 'Template subject',
          );
        await page.getByLabel('Amend Last Commit').check();
        if (entry.meanwhile === 'type') await subject.fill('Typed subject');
        if (entry.meanwhile === 'untick') await page.getByLabel('Amend Last Commit').uncheck();
        // The held command has been asked for, so its answer is the one that comes last.
        await eventually(
          () => relay.calls.filter((call) => call.name === entry.held).length,
          (count) => count > 0,
        );
        if (entry.held === 'rpc_repo_get_config')
          await eventually(
            () => subject.inputValue(),
            (text) => text === 'Old subject',
          );
        const asked = relay.calls.filter((call) => call.name === entry.held).length;
        release();
        // The held answers go back once their commands are done, which a loaded machine delays.
        await eventually(
          () => relay.answered.filter((name) => name === entry.held).length,
          (count) => count >= asked,
        );
        await caughtUp(page);
        const shown = [await subject.inputValue(), await description.inputValue()];
        const expected = {
          old: ['Old subject', 'First body paragraph\nwith a second line\n\nSigned-off-by: Ann Tester <ann@example.com>'],
          typed: ['Typed subject', 'Template body'],
          template: ['Template subject', 'Template body'],
        }[entry.expect];
        assert.deepEqual(shown, expected, entry.name);
        if (entry.expect === 'old') {
          // Amending with the message as loaded leaves git's message as it was.
          const before = git(repo, 'log', '-1', '--format=%B');
          await page.getByTestId('commit-button').click();
          await eventually(
            () => git(repo, 'reflog', '-1', '--format=%gs'),
            (text) => text.startsWith('commit (amend)'),
          );
          assert.equal(git(repo, 'log', '-1', '--format=%B'), before, entry.name);
          assert.equal(git(repo, 'rev-list', '--count', 'HEAD').trim(), '2');
        }
      } finally {
        release();
      }
    }
  });

  it('stages the second hunk only, under a config that would fuse the hunks for git', async () => {
    const base = numbered(30);
    const edited = numbered(30, { 2: 'two', 14: 'fourteen' });
    const repo = makeRepo(relay, 'hunk-stage', { 'notes.txt': base });
    const twin = makeRepo(relay, 'hunk-twin', { 'notes.txt': base });
    // Eleven unchanged lines between the changes: git's own cut fuses them under this context.
    for (const [key, value] of [
      ['diff.algorithm', 'histogram'],
      ['diff.interHunkContext', '5'],
      ['diff.noprefix', 'true'],
      ['color.diff', 'always'],
    ])
      git(repo, 'config', key, value);
    writeFiles(repo, { 'notes.txt': edited });
    writeFiles(twin, { 'notes.txt': numbered(30, { 14: 'fourteen' }) });
    git(twin, 'add', 'notes.txt');
    writeFiles(twin, { 'notes.txt': edited });

    const { page } = await openPanel(repo);
    await row(page, 'notes.txt', 'false').click();
    await page.locator('[data-testid="hunk-section"]').nth(1).waitFor();
    assert.equal(await page.locator('[data-testid="hunk-section"]').count(), 2);
    await page.getByRole('button', { name: 'Stage hunk' }).nth(1).click();
    await eventually(
      () => git(repo, 'diff', '--cached', '--no-color', '--src-prefix=a/', '--dst-prefix=b/'),
      (text) => text.includes('fourteen'),
    );
    const oracle = (dir, ...args) => git(dir, '-c', 'diff.noprefix=false', '-c', 'color.diff=never', ...args);
    assert.equal(oracle(repo, 'diff', '--cached'), oracle(twin, 'diff', '--cached'));
    assert.equal(oracle(repo, 'diff'), oracle(twin, 'diff'));
    assert.equal(git(repo, 'ls-files', '-s'), git(twin, 'ls-files', '-s'));
    await page.screenshot({ path: `${shots}/hunk-staged.png` });
  });

  it('stages one change of a hunk, discards a hunk and one change, each as git add -p and checkout -p answering s, y, n', async () => {
    const base = numbered(30);
    const edited = numbered(30, { 5: 'five', 8: 'eight', 25: 'twenty-five' });
    const otherBase = numbered(12);
    const otherEdited = numbered(12, { 4: 'four', 7: 'seven' });
    const repo = makeRepo(relay, 'change-rows', { 'notes.txt': base, 'other.txt': otherBase });
    const twin = makeRepo(relay, 'change-rows-twin', { 'notes.txt': base, 'other.txt': otherBase });
    for (const [key, value] of [
      ['diff.algorithm', 'histogram'],
      ['diff.interHunkContext', '5'],
      ['diff.noprefix', 'true'],
      ['color.diff', 'always'],
    ])
      git(repo, 'config', key, value);
    for (const dir of [repo, twin]) writeFiles(dir, { 'notes.txt': edited, 'other.txt': otherEdited });
    const oracle = (dir, ...args) =>
      git(dir, '-c', 'diff.noprefix=false', '-c', 'color.diff=never', '-c', 'diff.algorithm=myers', '-c', 'diff.interHunkContext=0', ...args);
    const sameAsTwin = (step) => {
      assert.equal(oracle(repo, 'diff', '--cached'), oracle(twin, 'diff', '--cached'), `${step}: staged`);
      assert.equal(oracle(repo, 'diff'), oracle(twin, 'diff'), `${step}: unstaged`);
      assert.equal(git(repo, 'ls-files', '-s'), git(twin, 'ls-files', '-s'), `${step}: index`);
    };
    const { page } = await openPanel(repo);
    const dialog = page.getByRole('dialog');

    // The first hunk holds two changes; only the second is staged.
    await row(page, 'notes.txt', 'false').click();
    await page.locator('[data-testid="hunk-section"]').nth(1).waitFor();
    await page.locator('[data-testid="hunk-section"][data-hunk-index="0"]').waitFor();
    assert.equal(await page.locator('[data-testid="change-group"]').count(), 3);
    await page.getByRole('button', { name: 'Stage change' }).nth(1).click();
    await eventually(
      () => git(repo, 'diff', '--cached', '--no-color'),
      (text) => text.includes('+eight'),
    );
    relay.git(twin, ['add', '-p', '--', 'notes.txt'], { input: 's\nn\ny\nn\n' });
    sameAsTwin('stage change');

    // The working-tree diff now holds the change at 5 and the hunk at 25: the second hunk is discarded.
    await page.getByTestId('diff-panel').getByText('twenty-five').first().waitFor();
    await eventually(
      () => page.locator('[data-testid="hunk-section"]').count(),
      (count) => count === 2,
    );
    await page.getByRole('button', { name: 'Discard hunk' }).nth(1).click();
    await dialog.getByRole('button', { name: 'Discard hunk' }).click();
    await eventually(
      () => readWhileRewritten(join(repo, 'notes.txt')),
      (text) => text !== null && !text.includes('twenty-five'),
    );
    relay.git(twin, ['checkout', '-p', '--', 'notes.txt'], { input: 'n\ny\n' });
    sameAsTwin('discard hunk');

    // One hunk with two changes in another file: the first change is discarded.
    await row(page, 'other.txt', 'false').click();
    await page.getByTestId('diff-panel').getByTestId('diff-path').getByText('other.txt', { exact: true }).waitFor();
    await eventually(
      () => page.locator('[data-testid="change-group"]').count(),
      (count) => count === 2,
    );
    await page.getByRole('button', { name: 'Discard change' }).first().click();
    await dialog.getByRole('button', { name: 'Discard change' }).click();
    await eventually(
      () => readWhileRewritten(join(repo, 'other.txt')),
      (text) => text !== null && !text.includes('four'),
    );
    relay.git(twin, ['checkout', '-p', '--', 'other.txt'], { input: 's\ny\nn\n' });
    sameAsTwin('discard change');
    assert.equal(readFileSync(join(repo, 'other.txt'), 'utf8'), readFileSync(join(twin, 'other.txt'), 'utf8'));
    await expectStatusMatchesGit(page, relay, repo);
  });

  it('an outside edit after the diff shows refuses the staging: the index stays, the new diff and the stale recovery show', async () => {
    const repo = makeRepo(relay, 'hunk-stale', { 'notes.txt': numbered(30) });
    writeFiles(repo, { 'notes.txt': numbered(30, { 2: 'two', 20: 'twenty' }) });
    const { page } = await openPanel(repo);
    await row(page, 'notes.txt', 'false').click();
    await page.locator('[data-testid="hunk-section"]').nth(1).waitFor();
    const indexBefore = git(repo, 'ls-files', '-s');
    writeFiles(repo, { 'notes.txt': numbered(30, { 2: 'two', 20: 'twenty!' }) });
    await page.getByRole('button', { name: 'Stage hunk' }).nth(1).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Diff selection is out of date').waitFor();
    assert.ok(
      (await dialog.innerText()).includes('Current ref\tmain') || (await dialog.innerText()).includes('Current ref\nmain'),
      'the dialog names the branch, not a detached HEAD',
    );
    assert.equal(git(repo, 'ls-files', '-s'), indexBefore);
    assert.equal(git(repo, 'diff', '--cached'), '');
    await page.getByTestId('diff-panel').getByText('twenty!').first().waitFor();
    await page.screenshot({ path: `${shots}/hunk-stale.png` });
  });

  it('unstages the first of two staged hunks as git reset -p answering y, n', async () => {
    const edited = numbered(30, { 2: 'two', 20: 'twenty' });
    const repo = makeRepo(relay, 'hunk-unstage', { 'notes.txt': numbered(30) });
    const twin = makeRepo(relay, 'hunk-unstage-twin', { 'notes.txt': numbered(30) });
    for (const dir of [repo, twin]) {
      writeFiles(dir, { 'notes.txt': edited });
      git(dir, 'add', 'notes.txt');
    }
    relay.git(twin, ['reset', '-q', '-p', '--', 'notes.txt'], { input: 'y\nn\n' });
    const { page } = await openPanel(repo);
    await row(page, 'notes.txt', 'true').click();
    await page.locator('[data-testid="hunk-section"]').nth(1).waitFor();
    await page.getByRole('button', { name: 'Unstage hunk' }).first().click();
    await eventually(
      () => git(repo, 'diff', '--cached'),
      (text) => !text.includes('+two'),
    );
    assert.equal(git(repo, 'diff', '--cached'), git(twin, 'diff', '--cached'));
    assert.equal(git(repo, 'diff'), git(twin, 'diff'));
    await expectStatusMatchesGit(page, relay, repo);
  });

  /** Opens the working-tree diff of `path` from its row and switches the semantic view on or off. */
  async function showDiff(page, path, staged, semantic) {
    await row(page, path, staged).click();
    const panel = page.getByTestId('diff-panel');
    await panel.waitFor();
    await panel.getByTestId('diff-path').getByText(path, { exact: true }).waitFor();
    const toggle = panel.getByRole('button', { name: semantic ? 'Standard' : 'Semantic Mode', exact: true });
    if (await toggle.count()) await toggle.click();
    return panel;
  }

  it('text view: several hunks, CRLF lines and lines starting "--" or "++" show the rows git diff -U3 --no-indent-heuristic shows', async () => {
    const crlf = (text) => text.replace(/\n/g, '\r\n');
    const repo = makeRepo(relay, 'text-rows', { 'q.sql': numbered(30), 'crlf.txt': crlf(numbered(12)) });
    git(repo, 'config', 'core.autocrlf', 'false');
    writeFiles(repo, {
      'q.sql': numbered(30, { 2: '-- a comment', 3: '++ not an addition', 14: '--', 28: '++counter;' }),
      'crlf.txt': crlf(numbered(12, { 3: 'three', 10: 'ten' })),
    });
    const { page } = await openPanel(repo);
    /** git's hunks: the header's ranges and, by kind, the lines in order (a line's CR is not drawn). */
    const gitRows = (path) => {
      const hunks = [];
      for (const line of git(repo, 'diff', '-U3', '--no-indent-heuristic', '--no-color', '--', path).split('\n')) {
        const header = /^(@@ [^@]+ @@)/.exec(line);
        if (header) hunks.push({ header: header[1], context: [], removed: [], added: [] });
        else if (hunks.length && /^[ +-]/.test(line))
          hunks.at(-1)[{ ' ': 'context', '-': 'removed', '+': 'added' }[line[0]]].push(line.slice(1).replace(/\r$/, ''));
      }
      return hunks;
    };
    const shownRows = (panel) =>
      panel.evaluate((element) => {
        const hunks = [];
        for (const node of element.querySelectorAll('[data-testid="hunk-section"], [data-kind]')) {
          if (node.dataset.testid === 'hunk-section') hunks.push({ header: node.querySelector('code').textContent, context: [], removed: [], added: [] });
          else hunks.at(-1)[node.dataset.kind].push(node.lastElementChild.textContent);
        }
        return hunks;
      });
    for (const path of ['q.sql', 'crlf.txt']) {
      const panel = await showDiff(page, path, 'false', false);
      await panel.getByRole('button', { name: 'Unified', exact: true }).click();
      await panel.locator('[data-diff-mode="unified"]').first().waitFor();
      assert.deepEqual(await shownRows(panel), gitRows(path), path);
    }
    assert.equal(gitRows('q.sql').length, 3, 'three hunks');
    await page.screenshot({ path: `${shots}/diff-text-rows.png` });
  });

  it('diff views: a reformatted file shows no emphasised token, a file with no grammar falls back with its actions, an untracked file is all added', async () => {
    const compactC = 'int add(int a,int b){return a+b;}\nint main(){return add(1,2);}\n';
    const compactJson = '{"name":"demo","items":[1,2,3],"nested":{"on":true}}\n';
    const repo = makeRepo(relay, 'diff-views', { 'src/main.c': compactC, 'data.json': compactJson, 'notes.zzq': 'alpha\nbeta\ngamma\n' });
    // The oracles reformat: layout changes only, no token changes.
    relay.git(repo, ['config', 'core.autocrlf', 'false']);
    execFileSync('clang-format', ['-i', '--style=LLVM', join(repo, 'src/main.c')]);
    writeFiles(repo, { 'data.json': execFileSync('python3', ['-m', 'json.tool', join(repo, 'data.json')]).toString() });
    writeFiles(repo, { 'notes.zzq': 'alpha\nbeta changed\ngamma\n', 'fresh.txt': 'one\ntwo\nthree\n' });
    assert.notEqual(git(repo, 'diff', '--stat', '--', 'src/main.c', 'data.json'), '', 'the reformat changed both files');
    const { page } = await openPanel(repo);

    for (const path of ['src/main.c', 'data.json']) {
      const panel = await showDiff(page, path, 'false', true);
      await panel.getByText('SEMANTIC', { exact: true }).waitFor();
      assert.equal(await panel.locator('[data-emphasis]').count(), 0, `${path}: a reformat emphasises no token`);
      await page.screenshot({ path: `${shots}/diff-reformat-${path.replace(/\W/g, '-')}.png` });
    }

    // No grammar for the type: the notice says so, the text diff shows, and its actions come back.
    const fallback = await showDiff(page, 'notes.zzq', 'false', true);
    await fallback.locator('[data-testid="semantic-notice"][data-state="fallback"]').waitFor();
    await fallback.getByRole('button', { name: 'Stage hunk' }).waitFor();
    assert.deepEqual(
      await fallback
        .locator('[data-kind="added"]')
        .allInnerTexts()
        .then((rows) => rows.map((text) => text.replace(/\s+/g, ' ').trim())),
      ['2 beta changed'],
    );
    await page.screenshot({ path: `${shots}/diff-no-grammar.png` });

    // Untracked: every line added, no hunk or change staging, the file can still be discarded.
    const untracked = await showDiff(page, 'fresh.txt', 'false', false);
    // A status refresh on a loaded machine may draw the diff again between two reads: the count
    // is of the diff once it has settled.
    const added = untracked.locator('[data-kind="added"]');
    assert.equal(
      await eventually(
        () => added.count(),
        (count) => count === 3,
      ),
      3,
    );
    assert.equal(await untracked.locator('[data-kind="removed"], [data-kind="context"]').count(), 0);
    assert.equal(await untracked.getByRole('button', { name: /^(Stage|Discard) (hunk|change)$/ }).count(), 0);
    await untracked.getByRole('button', { name: 'Discard file' }).waitFor();
    await page.screenshot({ path: `${shots}/diff-untracked.png` });
  });

  it('a partial clone whose old blob was never fetched shows the partial-clone card for that commit', async () => {
    const origin = relay.tempDir('partial-origin');
    const source = makeRepo(relay, 'partial-source', { 'big.txt': 'first version\n' });
    const first = git(source, 'rev-parse', 'HEAD').trim();
    const second = commitFile(relay, source, 'big.txt', 'second version\n');
    git(origin, 'clone', '-q', '--bare', source, '.');
    git(origin, 'config', 'uploadpack.allowFilter', 'true');
    const clone = relay.tempDir('partial-clone');
    git(clone, 'clone', '-q', '--filter=blob:none', `file://${origin}`, '.');
    // The remote goes away, so the missing blob cannot be fetched lazily.
    renameSync(origin, `${origin}-gone`);
    const missing = git(clone, 'rev-parse', `${first}:big.txt`).trim();
    assert.notEqual(relay.git(clone, ['cat-file', '-e', missing], { allowFailure: true }).status, 0, 'the old blob is not in the clone');

    const { page } = await openPanel(clone);
    await page.evaluate(([path, oldSha, newSha]) => window.stores.activeDiff.getState().openDiff(path, oldSha, newSha), ['big.txt', first, second]);
    const card = page.locator('[data-testid="diff-error"][data-kind="partial-clone-object"]');
    await card.waitFor();
    await card.getByText('Blob not available in this partial clone').waitFor();
    await page.screenshot({ path: `${shots}/diff-partial-clone.png` });
  });

  it('"Copy patch" of a commit and of the root commit applies to the tree git has, modes, bytes and renames included', async () => {
    const repo = makeRepo(relay, 'copy-patch', {
      'a.txt': numbered(20),
      'gone.txt': 'gone\n',
      'dir/b.txt': 'b\n',
      'script.sh': '#!/bin/sh\n',
      'old-name.txt': numbered(12),
      'nonl.txt': 'first\nlast',
      'data.bin': Buffer.from([0, 1, 2, 255, 0]),
    });
    const root = git(repo, 'rev-parse', 'HEAD').trim();
    writeFiles(repo, {
      'a.txt': numbered(20, { 3: 'three', 17: 'seventeen' }),
      'new.txt': 'new file\n',
      'dir/b.txt': 'b\r\nwith CRLF\r\n',
      'nonl.txt': 'first\nchanged last',
      'data.bin': Buffer.from([0, 9, 2, 254, 0, 7]),
      'tool.sh': '#!/bin/sh\nexit 0\n',
    });
    chmodSync(join(repo, 'script.sh'), 0o755);
    chmodSync(join(repo, 'tool.sh'), 0o755);
    renameSync(join(repo, 'old-name.txt'), join(repo, 'new-name.txt'));
    git(repo, 'rm', '-q', 'gone.txt');
    git(repo, 'add', '-A');
    git(repo, 'commit', '-q', '-m', 'second');
    const second = git(repo, 'rev-parse', 'HEAD').trim();
    const page = await stack.openStores();
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: stack.origin });
    await page.goto(`${page.url()}&panel=inspector`);
    await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
    await page.setViewportSize({ width: 1280, height: 800 });
    await openRepo(page, repo);
    await eventually(
      () => page.evaluate(() => window.stores.history.getState().entries.length),
      (count) => count >= 2,
    );

    /** The copied patch of a commit, checked against git at the commit's old side. */
    const copiedPatch = async (commit) => {
      await page.evaluate(() => navigator.clipboard.writeText(''));
      await page.evaluate((id) => window.stores.history.getState().selectCommit(id), commit);
      const inspector = page.getByTestId('commit-inspector');
      await inspector.getByRole('button', { name: 'Copy patch' }).click();
      return eventually(
        () => page.evaluate(() => navigator.clipboard.readText()),
        (text) => text.length > 0,
      );
    };
    const numstat = (text, dir) => relay.git(dir, ['apply', '--numstat', '-'], { input: text }).trim().split('\n').sort();

    const patch = await copiedPatch(second);
    await page.screenshot({ path: `${shots}/inspector-copy-patch.png` });
    const oldSide = relay.tempDir('copy-patch-old');
    git(oldSide, 'clone', '-q', repo, '.');
    git(oldSide, 'checkout', '-q', root);
    relay.git(oldSide, ['apply', '--check', '-'], { input: patch });
    // git's own headers: the mode change, the rename, the binary data.
    assert.match(patch, /^diff --git a\/script\.sh b\/script\.sh\nold mode 100644\nnew mode 100755$/m);
    assert.match(patch, /^rename from old-name\.txt\nrename to new-name\.txt$/m);
    assert.match(patch, /^GIT binary patch$/m);
    // Applied at the old side, the patch gives the commit's own tree: every blob and every mode.
    relay.git(oldSide, ['apply', '--index', '-'], { input: patch });
    assert.equal(git(oldSide, 'write-tree').trim(), git(repo, 'rev-parse', `${second}^{tree}`).trim());
    assert.equal(git(oldSide, 'ls-files', '-s'), git(repo, 'ls-files', '-s'));

    // The root commit: every file added, applied to an empty tree.
    const rootPatch = await copiedPatch(root);
    const empty = relay.tempDir('copy-patch-empty');
    git(empty, 'init', '-q');
    relay.git(empty, ['apply', '--check', '-'], { input: rootPatch });
    const emptyTree = relay.git(empty, ['hash-object', '-t', 'tree', '--stdin'], { input: '' }).trim();
    assert.deepEqual(numstat(rootPatch, empty), git(repo, 'diff', '--numstat', emptyTree, root).trim().split('\n').sort());
  });

  it('a merge conflict resolved in the lens, one file by side and one by a block, continues as git does', async () => {
    const lines = numbered(12);
    const repo = makeRepo(relay, 'lens-merge', { 'conf.txt': lines, 'other.txt': 'shared\n' });
    git(repo, 'checkout', '-q', '-b', 'topic');
    writeFiles(repo, { 'other.txt': 'topic <img src=x onerror=alert(1)>\n' });
    commitFile(relay, repo, 'conf.txt', numbered(12, { 6: 'topic 6' }), 'topic');
    git(repo, 'commit', '-q', '-am', 'topic other');
    git(repo, 'checkout', '-q', 'main');
    writeFiles(repo, { 'other.txt': 'main\n' });
    commitFile(relay, repo, 'conf.txt', numbered(12, { 6: 'main 6' }), 'main');
    git(repo, 'commit', '-q', '-am', 'main other');
    const twin = relay.tempDir('lens-merge-twin');
    git(twin, 'clone', '-q', repo, '.');
    git(twin, 'branch', '-q', 'topic', 'origin/topic');
    for (const dir of [repo, twin]) assert.notEqual(relay.git(dir, ['merge', '--no-edit', 'topic'], { allowFailure: true }).status, 0);
    const stage = (n, path) => git(repo, 'show', `:${n}:${path}`);
    const sides = { base: stage(1, 'conf.txt'), ours: stage(2, 'conf.txt'), theirs: stage(3, 'conf.txt') };

    const { page, repoId } = await openPanel(repo);
    // The code stage's banner hands the workspace this probe whenever the repository changes.
    await page.evaluate(
      (id) => window.stores.mergeWorkspace.getState().syncFromStatus(id, [{ path: '__ostrel_conflict_workspace_probe__', conflicted: true }]),
      repoId,
    );
    await page.getByTestId('merge-tools').waitFor();
    await page.getByTestId('conflict-open-lens').click();
    await page.getByTestId('semantic-merge').waitFor();
    await page.locator('[data-testid="conflict-row"][data-path="conf.txt"]').click();
    await page.getByTestId('semantic-merge').getByText('conf.txt').first().waitFor();
    const paneText = (side) => page.getByTestId(`lens-pane-${side}`).locator('[data-line] span[dir="ltr"]').allInnerTexts();
    const shown = (text) => text.split('\n').map((line) => line || ' ');
    assert.deepEqual([await paneText('left'), await paneText('center'), await paneText('right')], [shown(sides.base), shown(sides.ours), shown(sides.theirs)]);
    assert.deepEqual(
      await page
        .getByTestId('lens-block-center')
        .locator('[data-line]')
        .evaluateAll((rows) => rows.map((r) => r.dataset.line)),
      ['6'],
    );
    await page.screenshot({ path: `${shots}/lens-conflict.png` });

    await page.getByRole('button', { name: /Use current version/ }).click();
    await eventually(
      () => git(repo, 'ls-files', '-u', '--', 'conf.txt'),
      (text) => text === '',
    );
    await page.locator('[data-testid="conflict-row"][data-path="other.txt"]').click();
    await page.getByTestId('semantic-merge').getByText('other.txt').first().waitFor();
    await page.getByRole('button', { name: 'Use incoming block' }).click();
    assert.equal(await page.getByTestId('lens-draft').inputValue(), 'topic <img src=x onerror=alert(1)>\n');
    await page.getByRole('button', { name: 'Apply manual result' }).click();
    await eventually(
      () => git(repo, 'ls-files', '-u'),
      (text) => text === '',
    );
    assert.equal(git(repo, 'ls-files', '-u'), '');
    assert.equal(await page.locator('img').count(), 0);
    // Applied, the editor holds what the file now holds, with no marker warning about it.
    await eventually(
      () => page.getByTestId('lens-draft').inputValue(),
      (text) => text === readFileSync(join(repo, 'other.txt'), 'utf8'),
    );
    await caughtUp(page);
    assert.equal(await page.getByTestId('lens-editor').getByText('marker before staging the manual result.').count(), 0);

    await page.getByTestId('conflict-continue').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Continue Merge' }).click();
    await page.getByTestId('merge-tools').waitFor({ state: 'detached' });

    git(twin, 'checkout', '--ours', '--', 'conf.txt');
    git(twin, 'checkout', '--theirs', '--', 'other.txt');
    git(twin, 'add', 'conf.txt', 'other.txt');
    // A plain git commit takes git's prepared message without its "# Conflicts:" lines.
    relay.git(twin, ['-c', 'core.editor=true', 'commit', '-q']);
    assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), git(twin, 'rev-parse', 'HEAD^{tree}'));
    assert.equal(git(repo, 'log', '-1', '--format=%B'), git(twin, 'log', '-1', '--format=%B'));
    assert.equal(git(repo, 'rev-list', '--parents', '-n', '1', 'HEAD').trim().split(' ').length, 3, 'a merge commit with two parents');
    assert.equal(git(repo, 'rev-parse', 'HEAD^2'), git(repo, 'rev-parse', 'topic'));
    assert.ok(!readFileSync(join(repo, 'conf.txt'), 'utf8').includes('topic 6'));
    await expectStatusMatchesGit(page, relay, repo);
  });
  it('a rebase stopped on a conflict, resolved in the lens by the incoming side and continued, matches git rebase --continue', async () => {
    const repo = makeRepo(relay, 'lens-rebase', { 'conf.txt': numbered(12) });
    forkBranch(relay, repo, 'topic', ['conf.txt', numbered(12, { 6: 'topic 6' }), 'topic change'], ['conf.txt', numbered(12, { 6: 'main 6' }), 'main change']);
    git(repo, 'checkout', '-q', 'topic');
    const twin = relay.tempDir('lens-rebase-twin');
    git(twin, 'clone', '-q', repo, '.');
    git(twin, 'branch', '-q', 'main', 'origin/main');
    for (const dir of [repo, twin]) assert.notEqual(relay.git(dir, ['rebase', 'main'], { allowFailure: true }).status, 0);
    const incoming = git(repo, 'show', ':3:conf.txt');

    const { page, repoId } = await openPanel(repo);
    await page.evaluate(
      (id) => window.stores.mergeWorkspace.getState().syncFromStatus(id, [{ path: '__ostrel_conflict_workspace_probe__', conflicted: true }]),
      repoId,
    );
    await page.getByTestId('merge-tools').waitFor();
    await page.getByTestId('conflict-open-lens').click();
    await page.getByTestId('lens-block-right').getByText('topic 6').waitFor();
    await page.getByRole('button', { name: /Use incoming version/ }).click();
    await eventually(
      () => git(repo, 'ls-files', '-u'),
      (text) => text === '',
    );
    assert.equal(git(repo, 'show', ':0:conf.txt'), incoming);
    await page.getByTestId('conflict-continue').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue Rebase' }).click();
    await page.getByTestId('merge-tools').waitFor({ state: 'detached' });

    git(twin, 'checkout', '--theirs', '--', 'conf.txt');
    git(twin, 'add', 'conf.txt');
    git(twin, '-c', 'core.editor=true', 'rebase', '--continue');
    assert.equal(git(repo, 'symbolic-ref', 'HEAD').trim(), 'refs/heads/topic');
    assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), git(twin, 'rev-parse', 'HEAD^{tree}'));
    assert.equal(git(repo, 'rev-parse', 'HEAD^'), git(repo, 'rev-parse', 'main'), 'topic now sits on main');
    assert.equal(git(repo, 'log', '-1', '--format=%s'), 'topic change\n');
    for (const state of ['rebase-merge', 'rebase-apply']) assert.equal(existsSync(join(repo, '.git', state)), false, 'no rebase in progress');
  });
  /** The merge tools on the repository's stopped operation (the code stage's banner hands over this probe). */
  async function openMergeTools(repo) {
    const { page, repoId } = await openPanel(repo);
    await page.evaluate(
      (id) => window.stores.mergeWorkspace.getState().syncFromStatus(id, [{ path: '__ostrel_conflict_workspace_probe__', conflicted: true }]),
      repoId,
    );
    await page.getByTestId('merge-tools').waitFor();
    return page;
  }
  const selectConflict = (page, path) => page.locator(`[data-testid="conflict-row"][data-path="${path}"]`).click();
  /** Two commits on a branch and on main that change the same lines of both files; HEAD on main. */
  function twoSidedRepo(name) {
    const repo = makeRepo(relay, name, { 'conf.txt': numbered(12), 'other.txt': 'shared\n' });
    git(repo, 'checkout', '-q', '-b', 'topic');
    writeFiles(repo, { 'conf.txt': numbered(12, { 6: 'topic 6' }), 'other.txt': 'topic other\n' });
    git(repo, 'commit', '-q', '-am', 'topic change');
    git(repo, 'checkout', '-q', 'main');
    writeFiles(repo, { 'conf.txt': numbered(12, { 6: 'main 6' }), 'other.txt': 'main other\n' });
    git(repo, 'commit', '-q', '-am', 'main change');
    return repo;
  }
  function twinOf(repo, name) {
    const twin = relay.tempDir(name);
    git(twin, 'clone', '-q', repo, '.');
    git(twin, 'branch', '-q', 'topic', 'origin/topic');
    return twin;
  }

  it('a cherry-pick conflict: one file by the current side, one by the AI in the lens after its explanation; continue matches git', async () => {
    // An OpenAI-compatible local provider of the test's own; its replies are handed out in order.
    const replies = [];
    const asked = [];
    const provider = createServer((req, res) => {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (chunk) => (body += chunk));
      req.on('end', () => {
        res.setHeader('content-type', 'application/json');
        if (req.method !== 'POST' || req.url !== '/v1/chat/completions') {
          res.statusCode = 404;
          res.end('{}');
          return;
        }
        asked.push(JSON.parse(body));
        const content = replies.shift() ?? 'no reply queued';
        res.end(
          JSON.stringify({ id: 'c', object: 'chat.completion', choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }] }),
        );
      });
    });
    await new Promise((resolve) => provider.listen(0, '127.0.0.1', resolve));
    try {
      const repo = twoSidedRepo('pick-conflict');
      const twin = twinOf(repo, 'pick-conflict-twin');
      for (const dir of [repo, twin]) assert.notEqual(relay.git(dir, ['cherry-pick', 'topic'], { allowFailure: true }).status, 0);
      const mainTip = git(repo, 'rev-parse', 'HEAD');
      const ours = git(repo, 'show', ':2:conf.txt');

      const page = await openMergeTools(repo);
      const saved = await page.evaluate(async (url) => {
        const ai = window.stores.ai.getState();
        ai.setProviderConfig('local', { endpoint: url, model: 'llama3:8b' });
        ai.setDefaultProvider('local');
        return window.stores.ai.getState().saveConfig('local');
      }, `http://127.0.0.1:${provider.address().port}`);
      assert.equal(saved, true);

      await selectConflict(page, 'conf.txt');
      await page.getByTestId('side-ours').click();
      await eventually(
        () => git(repo, 'ls-files', '-u', '--', 'conf.txt'),
        (text) => text === '',
      );
      assert.equal(git(repo, 'show', ':0:conf.txt'), ours);

      await selectConflict(page, 'other.txt');
      await page.getByTestId('conflict-open-lens').click();
      const lens = page.getByTestId('semantic-merge');
      await lens.getByText('other.txt').first().waitFor();
      replies.push('The current side says <img src=x onerror=alert(1)> plainly.');
      await lens.getByRole('button', { name: 'Explain current' }).click();
      await page.getByTestId('lens-insight').getByText('The current side says <img src=x onerror=alert(1)> plainly.').waitFor();
      assert.ok(JSON.stringify(asked.at(-1).messages).includes('main other'), 'the current side reaches the provider');

      // A proposal that still holds conflict markers writes nothing.
      replies.push(JSON.stringify({ text: 'kept both', code: '<<<<<<< ours\nmain other\n=======\ntopic other\n>>>>>>> theirs\n', confidence: 0.4 }));
      await lens.getByRole('button', { name: 'AI Resolve' }).click();
      await page
        .getByText(/AI resolution failed: .*conflict markers/)
        .first()
        .waitFor();
      assert.notEqual(git(repo, 'ls-files', '-u', '--', 'other.txt'), '', 'still in conflict');

      replies.push(JSON.stringify({ text: 'Both sides named.', code: 'main and topic other\n', confidence: 0.9 }));
      await lens.getByRole('button', { name: 'AI Resolve' }).click();
      await eventually(
        () => git(repo, 'ls-files', '-u'),
        (text) => text === '',
      );
      assert.equal(git(repo, 'show', ':0:other.txt'), 'main and topic other\n');
      await page.getByTestId('lens-insight').getByText('Confidence 90%').waitFor();
      assert.equal(await page.locator('img').count(), 0);
      await page.screenshot({ path: `${shots}/lens-ai-resolved.png` });

      await page.getByTestId('conflict-continue').click();
      await page.getByRole('dialog').getByRole('button', { name: 'Continue Cherry-pick' }).click();
      await page.getByTestId('merge-tools').waitFor({ state: 'detached' });

      git(twin, 'checkout', '--ours', '--', 'conf.txt');
      writeFiles(twin, { 'other.txt': 'main and topic other\n' });
      git(twin, 'add', 'conf.txt', 'other.txt');
      git(twin, '-c', 'core.editor=true', 'cherry-pick', '--continue');
      assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), git(twin, 'rev-parse', 'HEAD^{tree}'));
      assert.equal(git(repo, 'rev-parse', 'HEAD^'), mainTip, 'one commit on top of main');
      assert.equal(git(repo, 'rev-list', '--parents', '-n', '1', 'HEAD').trim().split(' ').length, 2, 'a single parent');
      assert.equal(git(repo, 'log', '-1', '--format=%s'), 'topic change\n');
      assert.equal(existsSync(join(repo, '.git', 'CHERRY_PICK_HEAD')), false);
      await expectStatusMatchesGit(page, relay, repo);
    } finally {
      await new Promise((resolve) => provider.close(resolve));
    }
  });

  it('a revert conflict resolved by a hand-written draft continues as git does; a draft with markers cannot be applied', async () => {
    const repo = makeRepo(relay, 'revert-conflict', { 'conf.txt': numbered(12) });
    const reverted = commitFile(relay, repo, 'conf.txt', numbered(12, { 6: 'b 6' }), 'b change');
    commitFile(relay, repo, 'conf.txt', numbered(12, { 6: 'c 6' }), 'c change');
    const twin = relay.tempDir('revert-conflict-twin');
    git(twin, 'clone', '-q', repo, '.');
    for (const dir of [repo, twin]) assert.notEqual(relay.git(dir, ['revert', '--no-edit', reverted], { allowFailure: true }).status, 0);
    const tip = git(repo, 'rev-parse', 'HEAD');

    const page = await openMergeTools(repo);
    await selectConflict(page, 'conf.txt');
    await page.getByRole('button', { name: 'Manual Edit' }).click();
    const editor = page.getByTestId('manual-editor');
    const apply = editor.getByRole('button', { name: 'Apply Manual Resolution' });
    await editor.locator('textarea').fill('<<<<<<< HEAD\nc 6\n=======\nline 6\n>>>>>>> parent\n');
    assert.equal(await apply.isDisabled(), true, 'a draft with markers cannot be applied');
    const handWritten = numbered(12, { 6: 'c 6 kept by hand' });
    await editor.locator('textarea').fill(handWritten);
    await apply.click();
    await eventually(
      () => git(repo, 'ls-files', '-u'),
      (text) => text === '',
    );
    assert.equal(git(repo, 'show', ':0:conf.txt'), handWritten);

    await page.getByTestId('conflict-continue').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Continue Revert' }).click();
    await page.getByTestId('merge-tools').waitFor({ state: 'detached' });

    writeFiles(twin, { 'conf.txt': handWritten });
    git(twin, 'add', 'conf.txt');
    git(twin, '-c', 'core.editor=true', 'revert', '--continue');
    assert.equal(git(repo, 'rev-parse', 'HEAD^{tree}'), git(twin, 'rev-parse', 'HEAD^{tree}'));
    assert.equal(git(repo, 'rev-parse', 'HEAD^'), tip);
    assert.equal(git(repo, 'log', '-1', '--format=%s'), git(twin, 'log', '-1', '--format=%s'));
    assert.equal(existsSync(join(repo, '.git', 'REVERT_HEAD')), false);
  });

  it('aborting a cherry-pick after one file was resolved restores HEAD, the branch, the index and the files', async () => {
    const repo = twoSidedRepo('pick-abort');
    const before = {
      head: git(repo, 'rev-parse', 'HEAD'),
      branch: git(repo, 'symbolic-ref', 'HEAD'),
      index: git(repo, 'ls-files', '-s'),
      other: readFileSync(join(repo, 'other.txt'), 'utf8'),
    };
    assert.notEqual(relay.git(repo, ['cherry-pick', 'topic'], { allowFailure: true }).status, 0);

    const page = await openMergeTools(repo);
    await selectConflict(page, 'other.txt');
    await page.getByTestId('side-theirs').click();
    await eventually(
      () => git(repo, 'ls-files', '-u', '--', 'other.txt'),
      (text) => text === '',
    );
    await page.getByTestId('conflict-abort').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Abort Cherry-pick' }).click();
    await page.getByTestId('merge-tools').waitFor({ state: 'detached' });

    assert.deepEqual(
      {
        head: git(repo, 'rev-parse', 'HEAD'),
        branch: git(repo, 'symbolic-ref', 'HEAD'),
        index: git(repo, 'ls-files', '-s'),
        other: readFileSync(join(repo, 'other.txt'), 'utf8'),
      },
      before,
    );
    assert.equal(git(repo, 'status', '--porcelain'), '');
    assert.equal(existsSync(join(repo, '.git', 'CHERRY_PICK_HEAD')), false);
    await expectStatusMatchesGit(page, relay, repo);
  });
});
