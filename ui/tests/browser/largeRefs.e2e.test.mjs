// A repository with 60,000 references (55,000 under refs/remotes/origin/pr/, 1,500 tags, one
// packed-refs file) in ui/dist on the real core, with git on the same repository as the oracle:
// the sidebar lists the local and remote branches and switches to one, the branch picker finds a
// branch by typing and switches to it.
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

async function openApp(repo, viewport) {
  const layout = JSON.stringify({ state: { toolbarShowHelp: false, gitSidebarShowHelp: false }, version: 0 });
  const { page } = await stack.openPage({ storage: { 'repo-tabs-storage': tabsStorage(repo), 'ostrel-layout': layout }, viewport });
  await page.goto(`${stack.origin}/`);
  await page.getByTestId('top-bar').waitFor();
  await page.getByRole('tab', { name: `Open repository tab ${basename(repo)}`, exact: true }).click();
  await page.locator('[data-testid="git-sidebar"]').waitFor({ timeout: 60_000 });
  return page;
}

const headRef = (repo) => git(repo, ['symbolic-ref', 'HEAD']);

describe('60,000 references on the real core', { skip }, () => {
  useStack({ root: dist, shots }, started);

  it('the sidebar and the branch picker list, find and switch branches', async () => {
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
    // Only a window of the 58,000 rows is drawn.
    assert.ok((await page.locator('[data-row^="refs/remotes/origin/"]').count()) < 500);
    await page.screenshot({ path: `${shots}/sidebar-1440x900.png` });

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
    await filter.fill('');

    // The picker: typing finds the branch among 60,000 references; a click switches to it.
    for (const [index, viewport] of SIZES.entries()) {
      await page.setViewportSize(viewport);
      const target = largeRepoNames.local(400 + index);
      await page.getByTestId('branch-button').click();
      const picker = page.getByRole('dialog', { name: 'Checkout branch' });
      await picker.waitFor();
      await picker.locator(`[data-testid="branch-option"][data-ref="refs/heads/main"]`).waitFor({ timeout: 60_000 });
      assert.ok((await picker.getByTestId('branch-option').count()) < 500, 'the picker draws a window of rows');
      await picker.getByRole('textbox').fill(target.slice('feature/'.length));
      const option = picker.locator(`[data-testid="branch-option"][data-ref="refs/heads/${target}"]`);
      await option.waitFor();
      await page.screenshot({ path: `${shots}/picker-${viewport.width}x${viewport.height}.png` });
      await option.click();
      await eventually(
        () => headRef(repo),
        (ref) => ref === `refs/heads/${target}`,
        60_000,
      );
      assert.equal(headRef(repo), `refs/heads/${target}`);
      await eventually(async () => (await page.getByTestId('branch-button').innerText()).includes(target), Boolean, 60_000);
      await page.screenshot({ path: `${shots}/switched-${viewport.width}x${viewport.height}.png` });
    }
    assert.equal(shape.refs, 60000);
  });
});
