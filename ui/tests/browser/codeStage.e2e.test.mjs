// The code stage on the real core (through the relay): the welcome screen of an empty tab, the
// dock and the full-screen Commit Studio at the two window sizes people use most, in light, dark
// and Arabic, the hygiene dialog that comes up by itself once per repository only, and spinners
// that wait while a dialog's blurred backdrop covers them. Layout is
// checked on what is drawn: the stage's regions do not overlap, stay inside the window, keep
// their controls reachable, and cut no text.
import assert from 'node:assert/strict';
import { basename } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, settled } from './browser.mjs';
import { inspectView } from './layoutChecks.mjs';
import {
  closeDialogs,
  commitFile,
  eventually,
  harnessSkip,
  makeRepo,
  openBuiltPage,
  openThroughPicker,
  reopenBuiltPage,
  useStack,
  writeFiles,
} from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/code-stage', import.meta.url));

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

const openApp = (options) => openBuiltPage(stack, options);

/**
 * What is wrong with the drawn regions: any two of `regions` (test ids) that overlap, a region
 * reaching outside the window, a control in `reachable` that another element covers, and text
 * cut off inside the regions.
 */
async function layoutProblems(page, regions, reachable = []) {
  await settled(page);
  // Parts of a view arrive on their own schedule on a busy machine: "missing" means it never came.
  for (const selector of reachable)
    await page
      .locator(selector)
      .first()
      .waitFor({ state: 'visible', timeout: 30_000 })
      .catch(() => undefined);
  const found = await page.evaluate(
    ({ regions, reachable }) => {
      const problems = [];
      const boxes = regions.map((id) => [id, document.querySelector(`[data-testid="${id}"]`)?.getBoundingClientRect()]);
      for (const [id, box] of boxes) {
        if (!box || box.width === 0 || box.height === 0) problems.push(`${id}: not drawn`);
        else if (box.left < -1 || box.top < -1 || box.right > innerWidth + 1 || box.bottom > innerHeight + 1) problems.push(`${id}: outside the window`);
      }
      for (let a = 0; a < boxes.length; a++) {
        for (let b = a + 1; b < boxes.length; b++) {
          const [idA, boxA] = boxes[a];
          const [idB, boxB] = boxes[b];
          if (!boxA || !boxB) continue;
          const across = Math.min(boxA.right, boxB.right) - Math.max(boxA.left, boxB.left);
          const down = Math.min(boxA.bottom, boxB.bottom) - Math.max(boxA.top, boxB.top);
          if (across > 1 && down > 1) problems.push(`${idA} overlaps ${idB}`);
        }
      }
      for (const selector of reachable) {
        const elements = [...document.querySelectorAll(selector)].filter((element) => element.checkVisibility());
        if (elements.length === 0) problems.push(`${selector}: missing`);
        for (const element of elements) {
          const box = element.getBoundingClientRect();
          const y = box.top + Math.min(box.height / 2, 8);
          // Both ends and the middle: a control half under a neighbour counts as covered.
          const covered = [box.left + 2, box.left + box.width / 2, box.right - 2].some((x) => {
            const hit = document.elementFromPoint(x, y);
            return !hit || !(element === hit || element.contains(hit));
          });
          if (y > innerHeight || covered) problems.push(`${selector} "${element.textContent.trim().slice(0, 30)}": covered or out of view`);
        }
      }
      // Text cut by a box around it that hides what overflows (a label cut to "Studi").
      // (The history's rows are drawn by the history panel, which checks its own.)
      for (const id of regions.filter((name) => name !== 'history-panel')) {
        const region = document.querySelector(`[data-testid="${id}"]`);
        if (!region) continue;
        for (const element of region.querySelectorAll('*')) {
          const own = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
          if (!own || !element.checkVisibility() || getComputedStyle(element).textOverflow === 'ellipsis') continue;
          const box = element.getBoundingClientRect();
          for (let at = element.parentElement; at && at !== region.parentElement; at = at.parentElement) {
            const style = getComputedStyle(at);
            if (!['hidden', 'clip'].includes(style.overflowX) || at.scrollWidth > at.clientWidth + 1) continue;
            const frame = at.getBoundingClientRect();
            if (box.right > frame.right + 1 || box.left < frame.left - 1) {
              problems.push(`${id}: "${element.textContent.trim().slice(0, 30)}" cut by its box`);
              break;
            }
          }
        }
      }
      // A heading of one word stays on one line (not one character per line).
      for (const heading of document.querySelectorAll('[data-testid="commit-panel"] h2')) {
        const lineHeight = parseFloat(getComputedStyle(heading).lineHeight) || 20;
        if (heading.checkVisibility() && heading.getBoundingClientRect().height > lineHeight * 1.5 && !heading.textContent.includes(' '))
          problems.push(`commit panel title "${heading.textContent}" broken over lines`);
      }
      return problems;
    },
    { regions, reachable },
  );
  const drawn = await page.evaluate(inspectView);
  const inside = (entry) => regions.some((id) => entry.startsWith(`${id} > `));
  return [...found, ...drawn.clipped.filter(inside).map((entry) => `clipped ${entry}`)];
}

describe('code stage on the real core', { skip }, () => {
  useStack({ shots, root: dist }, started);

  it('an empty tab shows the welcome card; "Initialize Repo" makes a repository git knows and puts it in that tab', async () => {
    const page = await openApp();
    await page.getByRole('button', { name: 'Add workspace tab' }).click();
    await page.getByTestId('picker-path').waitFor();
    await closeDialogs(page);
    const welcome = page.getByTestId('welcome');
    await welcome.getByRole('heading', { name: 'Ostrel', exact: true }).waitFor();
    await page.getByTestId('empty-tab-card').getByText('Empty workspace tab').waitFor();
    assert.deepEqual(await welcome.locator('[data-welcome-action]').evaluateAll((buttons) => buttons.map((button) => button.dataset.welcomeAction)), [
      'open',
      'init',
      'clone',
    ]);
    assert.match(await page.getByTestId('welcome-footer').textContent(), /^v\d+\.\d+\.\d+\S* \| \S+ Engine$/);
    assert.deepEqual(await layoutProblems(page, ['welcome']), []);
    await page.screenshot({ path: `${shots}/welcome-empty-tab.png` });
    const tabs = await page.getByRole('tab').count();

    const folder = relay.tempDir('fresh-init');
    await welcome.locator('[data-welcome-action="init"]').click();
    await page.getByTestId('picker-path').fill(folder);
    // The welcome screen gives way once the core has opened the repository; its picker stays
    // until the whole open has settled: it goes in a later change than the welcome screen.
    await page.evaluate(() => {
      const gone = (window.__goneIn = { batch: 0, welcome: 0, picker: 0 });
      new MutationObserver(() => {
        gone.batch += 1;
        if (!gone.welcome && !document.querySelector('[data-testid="welcome"]')) gone.welcome = gone.batch;
        if (!gone.picker && !document.querySelector('[data-testid="repo-picker"]')) gone.picker = gone.batch;
      }).observe(document.body, { childList: true, subtree: true });
    });
    await page.getByTestId('picker-path').press('Enter');
    await page.getByTestId('code-workspace').waitFor({ timeout: 60_000 });
    const gone = await page.evaluate(() => window.__goneIn);
    assert.ok(gone.welcome > 0 && gone.picker > gone.welcome, `the picker closed after the welcome screen went (${JSON.stringify(gone)})`);
    assert.equal(relay.git(folder, ['rev-parse', '--is-inside-work-tree']).trim(), 'true');
    await page.getByRole('tab', { name: `Open repository tab ${basename(folder)}`, exact: true }).waitFor();
    assert.equal(await page.getByRole('tab').count(), tabs, 'the blank tab became the repository');
  });

  it('the hygiene dialog comes up by itself on the first open of a repository without remotes only', async () => {
    const repo = makeRepo(relay, 'hygiene-once');
    const page = await openApp();
    await openThroughPicker(page, repo, relay);
    await page.getByTestId('hygiene-dialog').waitFor({ timeout: 30_000 });
    await closeDialogs(page);
    await page.getByTestId('hygiene-dialog').waitFor({ state: 'detached' });

    // The same profile later: the page loaded anew, the repository opened again.
    const again = page;
    await again.reload();
    await again.getByTestId('top-bar').waitFor();
    await closeDialogs(again);
    await openThroughPicker(again, repo, relay);
    await again.locator('[data-testid="change-row"], [data-testid="history-panel"] [role="row"]').first().waitFor({ timeout: 60_000 });
    await settled(again);
    assert.equal(await again.getByTestId('hygiene-dialog').count(), 0, 'not a second time');
    assert.equal(await again.locator('[data-modal-layer]').count(), 0);
  });

  it('nothing keeps turning once the history is drawn; a running spinner waits while a dialog covers it and turns again once it closes', async () => {
    const repo = makeRepo(relay, 'spinner-under-dialog');
    commitFile(relay, repo, 'second.txt', 'two\n');
    // A dialog's backdrop blurs the whole window: every frame that moves beneath it is blurred
    // again whole, so nothing beneath it may move at the frame rate (the picker stays open over a
    // loading history while a repository opens).
    const animations = (page) =>
      page.evaluate(() =>
        document
          .getAnimations()
          .filter((animation) => document.getElementById('root').contains(animation.effect?.target ?? null))
          .map((animation) => ({
            name: animation.animationName ?? '',
            state: animation.playState,
            endless: animation.effect.getTiming().iterations === Infinity,
          })),
      );
    const turning = (shown) => shown.some((animation) => animation.name === 'spin' && animation.state === 'running');
    const page = await openApp();
    await openThroughPicker(page, repo, relay);
    await page.locator('[data-testid="history-list"] [data-commit-id]').first().waitFor({ timeout: 60_000 });
    await page.getByTestId('hygiene-dialog').waitFor({ timeout: 30_000 });
    await closeDialogs(page);
    await settled(page);
    assert.deepEqual(
      (await animations(page)).filter((animation) => animation.endless && animation.state === 'running'),
      [],
      'nothing keeps turning once the history is drawn',
    );

    // A fetch whose answer waits: the toolbar's spinner turns.
    const release = relay.hold('rpc_git_fetch');
    try {
      await page.getByTestId('repo-toolbar-strip').getByRole('button', { name: 'Fetch', exact: true }).click();
      const shown = await eventually(() => animations(page), turning, 10_000);
      assert.ok(turning(shown), `the fetch spinner turns: ${JSON.stringify(shown)}`);

      await page.getByTestId('repo-picker-trigger').click();
      await page.getByTestId('picker-path').waitFor();
      const covered = await animations(page);
      assert.ok(
        covered.some((animation) => animation.name === 'spin'),
        `the spinner is still there: ${JSON.stringify(covered)}`,
      );
      assert.deepEqual(
        covered.filter((animation) => animation.state !== 'paused'),
        [],
        'every animation beneath the open picker waits',
      );
      await page.screenshot({ path: `${shots}/picker-over-running-fetch.png` });

      await page.keyboard.press('Escape');
      await page.locator('[data-modal-layer]').waitFor({ state: 'detached' });
      const uncovered = await eventually(() => animations(page), turning, 10_000);
      assert.ok(turning(uncovered), `the spinner turns again: ${JSON.stringify(uncovered)}`);
    } finally {
      release();
    }
  });

  it('dock, collapsed dock and Commit Studio lay out without overlap, cut text or covered controls at 1440×900 and 1024×700, light, dark and Arabic', async () => {
    const repo = makeRepo(relay, 'layout', { 'README.md': 'hello\n', '.gitignore': 'build/\n', '.gitattributes': '* text=auto\n' });
    for (let index = 0; index < 6; index++)
      commitFile(relay, repo, `src/module-${index}.c`, `int m${index};\n`, `feature: change module number ${index} with a subject that fills the row`);
    writeFiles(repo, { 'README.md': 'edited\n', 'src/new-module-with-a-long-name.c': 'int x;\n', 'docs/notes.md': 'notes\n' });
    relay.git(repo, ['add', '--', 'src/new-module-with-a-long-name.c']);
    const problems = [];
    // One page for every look, started afresh for each.
    let page;
    for (const viewport of [
      { width: 1440, height: 900 },
      { width: 1024, height: 700 },
    ]) {
      for (const [colorScheme, locale] of [
        ['light', 'en'],
        ['dark', 'en'],
        ['light', 'ar'],
        ['light', 'ja'],
      ]) {
        const tag = `${viewport.width}x${viewport.height}-${colorScheme}-${locale}`;
        page = page ? await reopenBuiltPage(stack, page, { viewport, colorScheme, locale }) : await openApp({ viewport, colorScheme, locale });
        await openThroughPicker(page, repo, relay);
        await page.getByTestId('hygiene-dialog').waitFor({ timeout: 30_000 });
        await closeDialogs(page);
        await page.locator('[data-testid="change-row"]').first().waitFor({ timeout: 60_000 });
        // The toolbar's sync guide floats over the history until it is hidden.
        if (await page.getByTestId('sync-guide-hide').count()) await page.getByTestId('sync-guide-hide').click();
        const dockRegions = ['repo-toolbar', 'history-panel', 'commit-panel-dock'];
        const note = (view, found) => {
          for (const problem of found) console.log(`# ${tag} ${view}: ${problem}`);
          problems.push(...found.map((problem) => `${tag} ${view}: ${problem}`));
        };

        note(
          'dock',
          await layoutProblems(page, dockRegions, [
            '[data-testid="commit-subject"]',
            '[data-testid="commit-button"]',
            '[data-testid="change-row"]',
            '[data-testid="repo-toolbar"] button',
          ]),
        );
        await page.screenshot({ path: `${shots}/${tag}-dock.png` });

        // A real commit selected: the panel folds to its rail, and opens again on request.
        await page.locator('[data-testid="history-panel"] [role="row"][data-commit-id]:not([data-commit-id="WIP_NODE"])').first().click();
        await page.locator('[data-testid="commit-panel-dock"][data-collapsed="true"]').waitFor();
        note('collapsed', await layoutProblems(page, ['repo-toolbar', 'commit-panel-dock']));
        await page.screenshot({ path: `${shots}/${tag}-collapsed.png` });
        await page.getByTestId('commit-panel-dock').getByRole('button').click();
        await page.locator('[data-testid="commit-panel-dock"][data-collapsed="false"]').waitFor();

        await page.locator('[data-testid="commit-panel"] [role="group"] button').nth(1).click();
        await page.getByTestId('commit-studio').waitFor();
        await page.locator('[data-testid="studio-changes"] [data-testid="change-row"]').first().click();
        await page
          .locator('[data-testid="studio-review"] [data-testid="diff-path"]')
          .first()
          .waitFor({ timeout: 30_000 })
          .catch(() => undefined);
        note(
          'studio',
          await layoutProblems(
            page,
            ['studio-changes', 'studio-review', 'studio-composer'],
            ['[data-testid="studio-changes"] [data-testid="change-row"]', '[data-testid="commit-subject"]', '[data-testid="commit-button"]'],
          ),
        );
        const reviewing = await page.getByTestId('studio-reviewing').textContent();
        assert.ok(reviewing.includes('src/new-module-with-a-long-name.c') || reviewing.includes('README.md') || reviewing.includes('docs/notes.md'), reviewing);
        await page.screenshot({ path: `${shots}/${tag}-studio.png` });
        // Back to the dock for the next round.
        await page.getByTestId('studio-compact').click();
        await page.getByTestId('commit-panel-dock').waitFor();
      }
    }
    assert.deepEqual(problems, []);
  });
});
