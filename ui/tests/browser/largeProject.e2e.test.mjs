// A large project on the real core, opened as a person opens it (the picker, ui/dist): 160,000
// commits and 52,000 references, 50,000 of them pull-request branches under refs/remotes/origin/pr/
// left loose, as a fetch leaves them; git on the same repository is the oracle. The page asks for
// what it draws first: the first history rows draw while every branch listing is still unanswered,
// and the history's first page goes before any page at the listing's end. The sidebar draws a
// window of the branch list with the right count, scrolling it reaches a late branch, and typing in
// the sidebar's filter and in the branch picker finds a pull-request branch the first window did
// not hold.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { eventually, harnessSkip, useStack, waitOrSay } from './relayPage.mjs';
import { rowOf } from './sidebarPage.mjs';
import { largeRepoNames, makeLargeRepo } from '../support/largeRepo.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/large-project-e2e', import.meta.url));
mkdirSync(shots, { recursive: true });

const PULLS = 50_000;
const VIEWPORT = { width: 1440, height: 900 };

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);
const lines = (text) => text.split('\n').filter(Boolean);

const layout = JSON.stringify({ state: { toolbarShowHelp: false, gitSidebarShowHelp: false }, version: 0 });

/** The built page on the stack, the repository opened through the picker. */
async function openThroughPicker(repo) {
  const { page } = await stack.openPage({ storage: { 'ostrel-layout': layout }, viewport: VIEWPORT });
  await page.goto(`${stack.origin}/`);
  await page.getByTestId('top-bar').waitFor();
  await page.getByTestId('repo-picker-trigger').click();
  await page.getByTestId('picker-path').fill(repo);
  await page.getByTestId('picker-submit').click();
  return page;
}

const sidebarRows = (page, prefix) => page.locator(`[data-testid="git-sidebar"] [data-row^=${JSON.stringify(prefix)}]`);

describe('a 160,000-commit project with 50,000 loose pull-request references on the real core', { skip }, () => {
  useStack({ root: dist, shots }, started);
  let repo;
  let shape;
  // git's own listing of origin's branches (without its symbolic HEAD), in git's order.
  let originBranches;

  before(() => {
    repo = relay.tempDir('large-project');
    shape = makeLargeRepo(repo, { commits: 160_000, merges: 2_000, refs: 52_000, pulls: PULLS, tags: 600, locals: 300, loosePulls: true });
    originBranches = lines(relay.git(repo, ['for-each-ref', '--format=%(refname)', 'refs/remotes/origin/'])).filter((ref) => !ref.endsWith('/HEAD'));
  });

  it('draws the first history rows while the branch listings are unanswered, and the first page before the end', async () => {
    assert.equal(lines(relay.git(repo, ['for-each-ref', '--format=%(refname)', 'refs/remotes/origin/pr/'])).length, PULLS);
    const release = relay.hold('rpc_repo_list_branch_page');
    let page;
    try {
      const from = relay.calls.length;
      page = await openThroughPicker(repo);
      const tip = relay.git(repo, ['rev-parse', 'HEAD']).trim();
      await waitOrSay(page, page.locator(`[data-testid="history-list"] [data-commit-id="${tip}"]`), { what: 'the first history row', relay });
      // The branch answers are still held: no branch row yet, the sidebar says it is loading.
      assert.equal(await sidebarRows(page, 'refs/heads/').count(), 0);
      assert.equal(await sidebarRows(page, 'refs/remotes/').count(), 0);
      await page.screenshot({ path: `${shots}/rows-before-branches.png` });
      const calls = relay.calls.slice(from);
      const first = calls.findIndex((call) => call.name === 'subscribe_history');
      const atEnd = calls.findIndex((call) => call.name === 'rpc_history_fetch_page' && call.args.pageToken === 'at:end');
      assert.ok(first >= 0, 'the history was subscribed');
      assert.ok(atEnd === -1 || atEnd > first, 'the first page is asked for before the end of the listing');
    } finally {
      release();
    }
    await waitOrSay(page, rowOf(page, 'refs/heads/main'), { what: 'the local branch list', relay });
    await waitOrSay(page, sidebarRows(page, 'refs/remotes/origin/').first(), { what: 'the remote branch list', relay });
  });

  it("draws a window of the branch list with git's count, reaches a late branch by scrolling, and finds a pull request by typing", async () => {
    const page = await openThroughPicker(repo);
    await waitOrSay(page, rowOf(page, 'refs/heads/main'), { what: 'the local branch list', relay });
    const originCount = page.locator('[data-remote="origin"] > div').first();
    await eventually(
      () => originCount.innerText(),
      (text) => new RegExp(`\\b${originBranches.length}\\b`).test(text),
      60_000,
    );
    // A window of the 51,100 remote rows is drawn.
    const drawn = await sidebarRows(page, 'refs/remotes/origin/').count();
    assert.ok(drawn > 0 && drawn < 500, `the sidebar drew ${drawn} remote rows`);
    await page.screenshot({ path: `${shots}/sidebar-window.png` });

    // Scrolled to the end of what it holds, the list reads on until it draws a branch of its fifth page.
    const later = originBranches[900];
    const origin = page.locator('[data-remote="origin"]');
    const reached = await eventually(
      () =>
        origin.evaluate((node) => {
          node.scrollIntoView({ block: 'end' });
          return [...node.querySelectorAll('[data-row]')].map((row) => row.getAttribute('data-row')).at(-1) ?? '';
        }),
      (ref) => ref >= later,
      60_000,
    );
    assert.ok(originBranches.includes(reached), `the list ends at ${reached}, a branch git lists`);
    await page.getByTestId('git-sidebar').evaluate((node) => node.scrollIntoView({ block: 'start' }));

    // Pull requests sort after every branch the first window held.
    const pull = `refs/remotes/origin/${largeRepoNames.pull(PULLS - 7)}`;
    assert.ok(originBranches.includes(pull));
    assert.equal(await rowOf(page, pull).count(), 0);
    const filter = page.getByTestId('sidebar-branch-filter');
    await filter.click();
    await page.keyboard.type(largeRepoNames.pull(PULLS - 7), { delay: 40 });
    await waitOrSay(page, rowOf(page, pull), { what: `the filtered row of ${pull}`, relay });
    // Only git's matches of the typed text are listed.
    const typed = largeRepoNames.pull(PULLS - 7);
    const matches = originBranches.filter((ref) => ref.includes(typed));
    await eventually(
      () => sidebarRows(page, 'refs/remotes/origin/').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-row'))),
      (refs) => JSON.stringify([...refs].sort()) === JSON.stringify([...matches].sort()),
      60_000,
    );
    await page.screenshot({ path: `${shots}/sidebar-filtered.png` });
    await filter.fill('');

    // The picker asks the core as well.
    const other = `refs/remotes/origin/${largeRepoNames.pull(PULLS - 1234)}`;
    await page.getByTestId('branch-button').click();
    const picker = page.getByRole('dialog', { name: 'Checkout branch' });
    await picker.waitFor();
    await picker.locator('[data-testid="branch-option"][data-ref="refs/heads/main"]').waitFor({ timeout: 60_000 });
    assert.equal(await picker.locator(`[data-ref=${JSON.stringify(other)}]`).count(), 0);
    assert.ok((await picker.getByTestId('branch-option').count()) < 500, 'the picker draws a window of rows');
    await picker.getByRole('textbox').click();
    await page.keyboard.type(largeRepoNames.pull(PULLS - 1234), { delay: 40 });
    await waitOrSay(page, picker.locator(`[data-ref=${JSON.stringify(other)}]`), { what: `the picker's row of ${other}`, relay });
    await page.screenshot({ path: `${shots}/picker-filtered.png` });
    await page.keyboard.press('Escape');
    assert.equal(shape.refs, 52_000);
  });
});
