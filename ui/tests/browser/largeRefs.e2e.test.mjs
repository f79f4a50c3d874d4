// A repository with 60,000 references (55,000 under refs/remotes/origin/pr/, 1,500 tags, one
// packed-refs file) in ui/dist on the real core, with git on the same repository as the oracle:
// the sidebar lists the local and remote branches, reads further pages as it scrolls, finds and
// switches to a local branch and to a remote one, the branch picker finds a branch by typing and
// switches to it; all along the page asks the core for a bounded number of branch entries.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { basename } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { eventually, harnessSkip, useStack } from './relayPage.mjs';
import { choose, menuOn, rowOf } from './sidebarPage.mjs';
import { largeRepoNames, makeLargeRepo } from '../support/largeRepo.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/large-refs-e2e', import.meta.url));
mkdirSync(shots, { recursive: true });

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
const git = (repo, args) => relay.git(repo, args).trim();
const lines = (text) => text.split('\n').filter(Boolean);

const SIZES = [
  { width: 1440, height: 900 },
  { width: 1024, height: 700 },
];

// An empty tab active beside the repository's: a click on the repository's tab opens it, as a user does.
const tabsStorage = (repo) =>
  JSON.stringify({
    tabs: [
      { id: 'empty', path: '', name: 'empty' },
      { id: repo, path: repo, name: basename(repo) },
    ],
    activeTabId: 'empty',
    tabSignals: {},
  });

// Counts the branch entries of every branch listing the page is answered, whatever command it used.
function countBranchEntries() {
  const bridge = window.__OSTREL_BRIDGE__;
  const counted = (window.__branchEntries = { entries: 0, calls: 0 });
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (name, args) =>
    invoke(name, args).then((result) => {
      if (/^rpc_repo_list_branch/.test(name)) {
        counted.calls += 1;
        counted.entries += Array.isArray(result) ? result.length : Array.isArray(result?.branches) ? result.branches.length : 0;
      }
      return result;
    });
}
const branchEntries = (page) => page.evaluate(() => ({ ...window.__branchEntries }));

async function openApp(repo, viewport) {
  const layout = JSON.stringify({ state: { toolbarShowHelp: false, gitSidebarShowHelp: false }, version: 0 });
  const { page } = await stack.openPage({ storage: { 'repo-tabs-storage': tabsStorage(repo), 'ostrel-layout': layout }, viewport });
  await page.addInitScript(countBranchEntries);
  await page.goto(`${stack.origin}/`);
  await page.getByTestId('top-bar').waitFor();
  await page.getByRole('tab', { name: `Open repository tab ${basename(repo)}`, exact: true }).click();
  await page.locator('[data-testid="git-sidebar"]').waitFor({ timeout: 60_000 });
  return page;
}

const headRef = (repo) => git(repo, ['symbolic-ref', 'HEAD']);

describe('60,000 references on the real core', { skip }, () => {
  useStack({ root: dist, shots }, started);

  it('the sidebar and the branch picker list, find and switch branches', async (t) => {
    const repo = relay.tempDir('large-refs');
    const shape = makeLargeRepo(repo);
    assert.equal(lines(git(repo, ['for-each-ref', '--format=%(refname)'])).length, 60001);
    const originBranches = lines(git(repo, ['for-each-ref', '--format=%(refname)', 'refs/remotes/origin/'])).filter((ref) => !ref.endsWith('/HEAD'));

    const page = await openApp(repo, SIZES[0]);
    // LOCAL holds main, checked out; origin counts every remote branch git lists for it.
    await rowOf(page, 'refs/heads/main').waitFor({ timeout: 60_000 });
    const originCount = page.locator('[data-remote="origin"] > div').first();
    await eventually(
      () => originCount.innerText(),
      (text) => text.includes(String(originBranches.length)),
      60_000,
    );
    assert.match(await originCount.innerText(), new RegExp(`\\b${originBranches.length}\\b`));
    assert.equal(await page.getByText('No branches', { exact: true }).count(), 0);
    // Only a window of the 58,000 rows is drawn, and only the pages in view were read.
    assert.ok((await page.locator('[data-row^="refs/remotes/origin/"]').count()) < 500);
    await page.screenshot({ path: `${shots}/sidebar-1440x900.png` });
    const firstRead = await branchEntries(page);
    assert.ok(firstRead.entries < 3000, `the opened sidebar read ${firstRead.entries} branch entries`);
    t.diagnostic(`opened: ${firstRead.entries} branch entries in ${firstRead.calls} calls`);
    // Scrolled to the end of what it holds, the remote list reads the next page, and again, until
    // the rows at its end lie past a branch of its fourth page.
    const later = `refs/remotes/origin/${largeRepoNames.remote(700)}`;
    const origin = page.locator('[data-remote="origin"]');
    const lastDrawn = () =>
      origin.evaluate((node) => {
        node.scrollIntoView({ block: 'end' });
        return [...node.querySelectorAll('[data-row]')].map((row) => row.getAttribute('data-row')).at(-1) ?? '';
      });
    const reached = await eventually(lastDrawn, (ref) => ref > later, 60_000);
    assert.ok(reached > later && reached.startsWith('refs/remotes/origin/feature/'), `the remote list ends at ${reached}`);
    const scrolledRead = await branchEntries(page);
    assert.ok(scrolledRead.entries - firstRead.entries < 2000, `scrolling read ${scrolledRead.entries - firstRead.entries} branch entries`);
    await page.screenshot({ path: `${shots}/sidebar-scrolled-1440x900.png` });
    await page.getByTestId('git-sidebar').evaluate((node) => node.scrollIntoView({ block: 'start' }));

    // The sidebar finds a pull request's reference far down the list and a local branch to switch to.
    const filter = page.getByTestId('sidebar-branch-filter');
    const pull = `refs/remotes/origin/${largeRepoNames.pull(54320)}`;
    await filter.fill(largeRepoNames.pull(54320));
    await rowOf(page, pull).waitFor();
    const local = largeRepoNames.local(321);
    await filter.fill(local);
    await menuOn(page, `refs/heads/${local}`);
    await page.screenshot({ path: `${shots}/sidebar-filtered-1440x900.png` });
    await choose(page, 'Checkout branch');
    await eventually(
      () => headRef(repo),
      (ref) => ref === `refs/heads/${local}`,
      60_000,
    );
    assert.equal(headRef(repo), `refs/heads/${local}`);
    // The checkout is over once the page has read what it moved (a request meanwhile is not taken).
    await page.getByText(`Switched to ${local}.`).waitFor({ timeout: 60_000 });

    // A remote branch with no local one: its checkout makes the local branch tracking it.
    const remoteOnly = largeRepoNames.remote(2000);
    await filter.fill(remoteOnly);
    await menuOn(page, `refs/remotes/origin/${remoteOnly}`);
    await choose(page, 'Checkout remote ref');
    await page.getByRole('dialog').getByRole('button', { name: 'Create and checkout', exact: true }).click();
    await eventually(
      () => headRef(repo),
      (ref) => ref === `refs/heads/${remoteOnly}`,
      60_000,
    );
    assert.equal(git(repo, ['rev-parse', '--abbrev-ref', `${remoteOnly}@{upstream}`]), `origin/${remoteOnly}`);
    await filter.fill('');

    // The picker: typing finds the branch among 60,000 references; a click switches to it.
    for (const [index, viewport] of SIZES.entries()) {
      await page.setViewportSize(viewport);
      const size = `${viewport.width}x${viewport.height}`;
      if (index > 0) await page.screenshot({ path: `${shots}/sidebar-${size}.png` });
      const target = largeRepoNames.local(400 + index);
      await page.getByTestId('branch-button').click();
      const picker = page.getByRole('dialog', { name: 'Checkout branch' });
      await picker.waitFor();
      await picker.locator(`[data-testid="branch-option"][data-ref="refs/heads/main"]`).waitFor({ timeout: 60_000 });
      assert.ok((await picker.getByTestId('branch-option').count()) < 500, 'the picker draws a window of rows');
      await page.screenshot({ path: `${shots}/picker-open-${size}.png` });
      await picker.getByRole('textbox').fill(target.slice('feature/'.length));
      const option = picker.locator(`[data-testid="branch-option"][data-ref="refs/heads/${target}"]`);
      await option.waitFor();
      await page.screenshot({ path: `${shots}/picker-filtered-${size}.png` });
      await option.click();
      await eventually(
        () => headRef(repo),
        (ref) => ref === `refs/heads/${target}`,
        60_000,
      );
      assert.equal(headRef(repo), `refs/heads/${target}`);
      await eventually(async () => (await page.getByTestId('branch-button').innerText()).includes(target), Boolean, 60_000);
      // The sidebar follows: the branch switched to is the current row (read by name, not from a page).
      await page.locator(`[data-row="refs/heads/${target}"][aria-current="true"]`).waitFor({ timeout: 60_000 });
      await page.screenshot({ path: `${shots}/switched-${size}.png` });
    }
    assert.equal(shape.refs, 60000);
    // Every list read what it drew, again after each of the three checkouts: together less than one
    // reading of the whole listing (58,500 branches), which a load of every branch would take each time.
    const read = await branchEntries(page);
    assert.ok(read.entries < 20_000, `the page read ${read.entries} branch entries in ${read.calls} calls`);
    t.diagnostic(`in all: ${read.entries} branch entries in ${read.calls} calls`);
  });
});
