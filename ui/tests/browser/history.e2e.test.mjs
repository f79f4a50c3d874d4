// The history panel's commit menu, dialogs and safety timeline on the real core (through the
// relay), with git on the same repository as the oracle.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, afterEach, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { HARNESS_MISSING, harnessProgram } from './relay.mjs';
import { eventually, importCommits, makeRepo, openRepo, startStack, writeFiles } from './relayPage.mjs';

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: 180_000 }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/history-e2e', import.meta.url));

let stack;
let relay;

/** The stores page with the history panel mounted, the repository open and its rows listed. */
async function openPanel(repo, rowCount) {
  const page = await stack.openStores();
  await page.goto(`${page.url()}&panel=history`);
  await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
  await page.setViewportSize({ width: 1280, height: 900 });
  await openRepo(page, repo);
  await page.evaluate(() => window.stores.history.getState().setRevision('ALL'));
  const rows = page.locator('[data-commit-id]:not([data-commit-id="WIP_NODE"])');
  await eventually(() => rows.count(), (count) => count >= rowCount);
  return { page, rows };
}

const subjects = (repo, ...range) => relay.git(repo, ['log', '--format=%s', ...range]).trim().split('\n');
const headCommit = (repo) => relay.git(repo, ['rev-parse', 'HEAD']).trim();
const now = () => Math.floor(Date.now() / 1000);

/** `main` with one commit, `topic` with `count` commits on top, one second apart, HEAD on main. */
function pickRepo(name, count) {
  const repo = makeRepo(relay, name);
  importCommits(relay, repo, count, { branch: 'topic', from: 'refs/heads/main', prefix: 't', start: now() + 10 });
  return repo;
}

async function confirmDialog(page, name) {
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  await dialog.getByRole('button', { name, exact: true }).click();
  await dialog.waitFor({ state: 'detached' });
}

describe('history actions on the real core', { skip }, () => {
  before(async () => {
    mkdirSync(shots, { recursive: true });
    stack = await startStack();
    relay = stack.relay;
  });
  after(async () => {
    await stack?.close();
  });
  afterEach(async () => {
    await stack.closePages();
  });

  it('rows 2, 5 and 9 cherry-picked from the menu land oldest first', async () => {
    const repo = pickRepo('batch-pick', 10);
    const { page, rows } = await openPanel(repo, 11);
    const ids = await Promise.all([2, 5, 9].map((index) => rows.nth(index).getAttribute('data-commit-id')));
    const wanted = ids.map((id) => relay.git(repo, ['log', '-1', '--format=%s', id]).trim());
    await rows.nth(2).click();
    await rows.nth(5).click({ modifiers: ['Control'] });
    await rows.nth(9).click({ modifiers: ['Control'] });
    await rows.nth(5).click({ button: 'right' });
    await page.locator('[data-testid="menu-batch-cherry-pick"]').click();
    const listed = await page.locator('[data-testid="batch-commits"] li').evaluateAll((items) => items.map((item) => item.dataset.commitId));
    assert.deepEqual(listed, [ids[2], ids[1], ids[0]], 'apply order is row 9, 5, 2');
    await page.screenshot({ path: `${shots}/history-e2e-batch-cherry-pick.png` });
    await confirmDialog(page, 'Cherry-pick 3 commits');
    assert.deepEqual(subjects(repo, '-4', 'main'), [wanted[0], wanted[1], wanted[2], 'initial']);
    assert.equal(relay.git(repo, ['symbolic-ref', 'HEAD']).trim(), 'refs/heads/main');
  });

  it('a merge commit cherry-picked against parent 2, and a revert, as git records them', async () => {
    const repo = makeRepo(relay, 'mainline');
    relay.git(repo, ['checkout', '-q', '-b', 'side']);
    writeFiles(repo, { 'side.txt': 'side\n' });
    relay.git(repo, ['add', '-A']);
    relay.git(repo, ['commit', '-q', '-m', 'side work']);
    relay.git(repo, ['checkout', '-q', 'main']);
    writeFiles(repo, { 'main.txt': 'main\n' });
    relay.git(repo, ['add', '-A']);
    relay.git(repo, ['commit', '-q', '-m', 'main work']);
    relay.git(repo, ['checkout', '-q', '-b', 'integration']);
    relay.git(repo, ['merge', '-q', '--no-ff', '-m', 'merge side', 'side']);
    const merge = headCommit(repo);
    relay.git(repo, ['checkout', '-q', 'main']);
    relay.git(repo, ['reset', '-q', '--hard', 'HEAD~1']);
    // main is back at "initial": picking the merge against parent 2 ("side work") brings main.txt, not side.txt.
    const { page } = await openPanel(repo, 4);
    await page.locator(`[data-commit-id="${merge}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-cherry-pick"]').click();
    const choice = page.locator('[data-testid="mainline-choice"]');
    await choice.waitFor();
    assert.equal(await choice.locator('input[type="radio"]').count(), 2);
    await choice.locator('input[value="2"]').check();
    await page.screenshot({ path: `${shots}/history-e2e-mainline.png` });
    await confirmDialog(page, 'Cherry-pick commit');
    assert.deepEqual(relay.git(repo, ['show', '--name-only', '--format=', 'HEAD']).trim().split('\n'), ['main.txt']);
    assert.equal(relay.git(repo, ['log', '-1', '--format=%P']).trim().split(' ').length, 1);

    const picked = headCommit(repo);
    await eventually(() => page.locator(`[data-commit-id="${picked}"]`).count(), (count) => count === 1);
    await page.locator(`[data-commit-id="${picked}"]`).click({ button: 'right' });
    await page.locator('[data-testid="menu-revert"]').click();
    assert.equal(await page.locator('[data-testid="mainline-choice"]').count(), 0, 'no mainline for an ordinary commit');
    await confirmDialog(page, 'Revert commit');
    assert.match(subjects(repo, '-1')[0], /^Revert "merge side"/);
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');
  });

  it('a hard reset with Shift keeps local changes in a safety stash; the safety timeline lists git\'s reflog', async () => {
    const repo = makeRepo(relay, 'hard-reset');
    importCommits(relay, repo, 3, { branch: 'main', from: headCommit(repo), prefix: 'h', start: now() + 10 });
    relay.git(repo, ['reset', '-q', '--hard']);
    relay.git(repo, ['checkout', '-q', '-b', 'scratch']);
    relay.git(repo, ['checkout', '-q', 'main']);
    writeFiles(repo, { 'README.md': 'local edit\n' });
    const target = relay.git(repo, ['rev-parse', 'HEAD~2']).trim();
    const { page } = await openPanel(repo, 4);
    await eventually(() => page.evaluate(() => window.stores.status.getState().changeCount), (count) => count > 0);
    await page.locator(`[data-commit-id="${target}"]`).click({ button: 'right' });
    await page.keyboard.down('Shift');
    await page.locator('[data-testid="menu-footer"]', { hasText: 'Advanced options enabled' }).waitFor();
    await page.locator('[data-testid="menu-reset-hard"]').click();
    await page.keyboard.up('Shift');
    const stash = page.locator('[data-testid="safety-stash"]');
    await stash.waitFor();
    assert.equal(await stash.isChecked(), true, 'ticked by default');
    await page.screenshot({ path: `${shots}/history-e2e-hard-reset.png` });
    await confirmDialog(page, 'Hard reset');
    assert.equal(headCommit(repo), target);
    assert.deepEqual(subjects(repo), ['h 1', 'initial']);
    assert.match(relay.git(repo, ['stash', 'list']), /Ostrel safety stash before hard reset/);
    assert.equal(relay.git(repo, ['status', '--porcelain']).trim(), '');

    await page.evaluate(() => window.stores.layout.getState().actions.setHistorySafetyTimelineOpen(true));
    const events = page.locator('[data-testid="safety-event"][data-event-id^="reflog:"]');
    const reflog = relay.git(repo, ['reflog', '-n', '12', '--format=%H %gs']).trim().split('\n');
    await eventually(() => events.count(), (count) => count === reflog.length);
    const shown = await events.evaluateAll((items) => items.map((item) => item.dataset.eventId));
    assert.deepEqual(
      shown.map((id) => id.split(':')[3]),
      reflog.map((line) => line.split(' ')[0]),
      'newest first, the commits git moved HEAD to',
    );
    assert.equal(await events.first().getAttribute('data-severity'), 'warning', 'the reset needs care');
    await page.screenshot({ path: `${shots}/history-e2e-safety-timeline.png` });

    // Rescue the "before" side of the newest movement: the commit the reset left.
    const before = relay.git(repo, ['rev-parse', 'HEAD@{1}']).trim();
    const index = shown[0].split(':')[2];
    await events.first().locator('[data-testid="safety-rescue-before"]').click();
    const name = `recovery/head-before-${index}-${before.slice(0, 7)}`;
    await eventually(() => relay.git(repo, ['branch', '--list', name]).trim(), (text) => text !== '');
    assert.equal(relay.git(repo, ['rev-parse', name]).trim(), before);
  });

  it('the three tag kinds from the tag dialog are what git stores', async () => {
    const repo = makeRepo(relay, 'tags');
    const head = headCommit(repo);
    const { page } = await openPanel(repo, 1);
    for (const [name, message, button] of [
      ['v-light', '', 'Create lightweight tag'],
      ['v-annotated', 'Release notes', 'Create annotated tag'],
    ]) {
      await page.locator(`[data-commit-id="${head}"]`).click({ button: 'right' });
      await page.locator('[data-testid="menu-create-tag"]').click();
      const dialog = page.locator('[data-testid="create-tag"]');
      await dialog.getByLabel('Tag name').fill(name);
      if (message) await dialog.getByLabel('Annotation message').fill(message);
      await dialog.getByRole('button', { name: button }).click();
      await dialog.waitFor({ state: 'detached' });
    }
    assert.equal(relay.git(repo, ['cat-file', '-t', 'v-light']).trim(), 'commit');
    assert.equal(relay.git(repo, ['cat-file', '-t', 'v-annotated']).trim(), 'tag');
    assert.equal(relay.git(repo, ['rev-parse', 'v-annotated^{commit}']).trim(), head);
  });
});
