// The history panel on the test page over scripted stores: rows and badges, the filter and "/",
// keyboard navigation, the canvas drawing nodes and remote avatars from a loopback service, and
// how it reads in light, dark, horizontal and right-to-left pages.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { after, before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, eventually, settled } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

// The page's policy as the desktop window will send it: avatars are drawn from object addresses.
const withBlobImages = (policy) =>
  process.env.OSTREL_PAGE_POLICY_FILE || /img-src[^;]*blob:/.test(policy) ? policy : policy.replace(/img-src([^;]*)/, 'img-src$1 blob:');

const PNG = Buffer.from(
  '89504e470d0a1a0a0000000d4948445200000008000000080802000000' +
    '4b6d29dc0000001149444154789c63b8a3a686153' +
    '10c2d090017fb4a012fdfcf860000000049454e44ae426082',
  'hex',
);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: [harnessDist, { policyTransform: withBlobImages }] });
let avatarServer;
let avatarRequests = [];

before(async () => {
  avatarServer = createServer((request, response) => {
    avatarRequests.push(request.url);
    const empty = request.url.includes('name=Bo');
    response.writeHead(200, { 'Content-Type': 'image/png' });
    response.end(empty ? Buffer.alloc(0) : PNG);
  });
  await new Promise((resolve) => avatarServer.listen(0, '127.0.0.1', resolve));
});

after(() => new Promise((resolve) => avatarServer?.close(resolve)));

async function openSheet(query = '', options = {}) {
  const session = await suite.open(options);
  const { page } = session;
  if (options.avatars) {
    // Stands in for the application fetching the address natively.
    await page.exposeFunction('__fetchAvatar', async (url) => {
      const reply = await fetch(url);
      return [...new Uint8Array(await reply.arrayBuffer())];
    });
  }
  await page.goto(`${suite.harness.origin}/?sheet=history${query}`);
  await page.waitForFunction(() => document.body.dataset.historySheet === 'ready');
  await page.locator('[data-commit-id]').first().waitFor();
  return page;
}

const selectedId = (page) => page.evaluate(() => document.querySelector('[data-history-selected="true"]')?.getAttribute('data-commit-id') ?? null);
const rowIds = (page) => page.evaluate(() => [...document.querySelectorAll('[data-commit-id]')].map((row) => row.getAttribute('data-commit-id')));

/** Colour of a canvas pixel at a point in CSS pixels. */
const pixel = (page, x, y) =>
  page.evaluate(
    ([px, py]) => {
      const canvas = document.querySelector('[data-testid="commit-graph"]');
      const ratio = canvas.width / canvas.clientWidth;
      return [...canvas.getContext('2d').getImageData(Math.round(px * ratio), Math.round(py * ratio), 1, 1).data];
    },
    [x, y],
  );

describe('history panel', () => {
  it('shows rows with badges, marks the checkout, and renders repository text as text', async () => {
    const page = await openSheet();
    const ids = await rowIds(page);
    assert.ok(ids.length >= 20);
    const head = page.locator('[data-commit-id]').first();
    assert.equal(await head.getAttribute('data-history-current-checkout'), 'true');
    // HEAD, main, origin/main and two tags: two shown and "+3" in comfortable vertical rows.
    assert.deepEqual(await head.locator('[data-ref]').evaluateAll((nodes) => nodes.map((n) => n.getAttribute('data-ref'))), ['HEAD', 'refs/heads/main']);
    assert.equal(await head.locator('[data-testid="ref-overflow"]').innerText(), '+3');
    assert.equal(await page.locator('img').count(), 0);
    assert.ok((await page.locator('[data-testid="commit-summary"]').nth(1).innerText()).includes('<img src=x onerror=alert(1)>'));
    // The graph draws the newest node in lane 0 in the first lane colour (#10b981).
    const graph = page.locator('[data-testid="commit-graph"]');
    await graph.waitFor();
    await page.waitForFunction(() => document.querySelector('[data-testid="commit-graph"]').width > 0);
    const rgb = async () => (await pixel(page, 22 - 6, 26 * 2 + 13)).slice(0, 3);
    assert.deepEqual(await eventually(rgb, (value) => value.join() === '16,185,129'), [16, 185, 129]);
    await page.screenshot({ path: `${shots}/history-vertical-light-cyber.png` });
  });

  it('a row with more references than fit: badge icons and titles, the "+3" popover, Escape and a press outside close it', async () => {
    const page = await openSheet();
    const head = page.locator('[data-commit-id]').first();
    const badgeTitles = await head
      .locator('[data-ref]')
      .evaluateAll((nodes) => nodes.map((node) => [node.getAttribute('title'), node.getAttribute('aria-label'), node.querySelectorAll('svg').length]));
    assert.deepEqual(badgeTitles, [
      ['Current HEAD\nChecked-out commit: HEAD', 'Select commit HEAD', 1],
      ['Local branch main • Tracking origin/main\nLocal branch: refs/heads/main', 'Checkout main', 1],
    ]);
    const button = head.getByTestId('ref-overflow');
    assert.equal(await button.getAttribute('aria-expanded'), 'false');
    const selectedBefore = await selectedId(page);
    // Opened from the keyboard: focus moves into the popover, Escape closes it and gives focus back.
    await button.focus();
    await page.keyboard.press('Enter');
    const popover = page.getByTestId('ref-overflow-popover');
    await popover.waitFor();
    await settled(page);
    const seen = await popover.evaluate((element) => {
      const button = document.querySelector('[data-testid="ref-overflow"]').getBoundingClientRect();
      const panel = document.querySelector('[data-testid="history-panel"]').getBoundingClientRect();
      const box = element.getBoundingClientRect();
      return {
        refs: [...element.querySelectorAll('[data-ref]')].map((node) => [node.getAttribute('data-ref'), node.getAttribute('title').split('\n')[0]]),
        counts: element.querySelector('[data-testid="ref-overflow-counts"]').textContent,
        hint: element.querySelector('[data-testid="ref-overflow-hint"]').textContent,
        line: element.querySelector('[data-testid="ref-overflow-line"]').textContent,
        width: box.width,
        underButton: box.top >= button.bottom && box.top - button.bottom < 10,
        insidePanel: box.left >= panel.left && box.right <= panel.right && box.bottom <= panel.bottom,
        focusInside: element.contains(document.activeElement),
      };
    });
    assert.deepEqual(seen, {
      refs: [
        ['refs/remotes/origin/main', 'Remote branch origin/main • upstream of current branch • Local main is in sync'],
        ['refs/tags/v2.0', 'Tag v2.0'],
        ['refs/tags/v2.0-rc', 'Tag v2.0-rc'],
      ],
      counts: '1 remote · 2 tags',
      hint: 'These references have no room in the row. Click one to check it out.',
      line: 'R origin/main, T v2.0, T v2.0-rc',
      width: 300,
      underButton: true,
      insidePanel: true,
      focusInside: true,
    });
    assert.equal(await button.getAttribute('aria-expanded'), 'true');
    await page.screenshot({ path: `${shots}/history-ref-overflow.png` });
    await page.keyboard.press('Escape');
    await popover.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'ref-overflow');
    // Escape went to the popover only: the panel kept its selection.
    assert.equal(await selectedId(page), selectedBefore);

    // A press outside closes it; so does a filter, which the button and the popover count.
    await button.click();
    await popover.waitFor();
    await page.locator('[data-testid="commit-summary"]').nth(3).click();
    await popover.waitFor({ state: 'detached' });
    await page.getByTestId('history-filter').fill('V2.0');
    assert.equal(await button.innerText(), '+3 · 2 matches');
    await button.click();
    assert.equal(await popover.getByTestId('ref-overflow-hint').innerText(), '2 hidden references match the filter.');
    await page.getByTestId('history-filter').fill('v2.0-');
    await popover.waitFor({ state: 'detached' });

    // In Arabic the popover keeps to the panel and reads in Arabic; the names stay as they are.
    const arabic = await openSheet('&locale=ar');
    await arabic.locator('[data-commit-id]').first().getByTestId('ref-overflow').click();
    const placed = await arabic.getByTestId('ref-overflow-popover').evaluate((element) => {
      const panel = document.querySelector('[data-testid="history-panel"]').getBoundingClientRect();
      const box = element.getBoundingClientRect();
      return { inside: box.left >= panel.left && box.right <= panel.right, line: element.querySelector('[data-testid="ref-overflow-line"]').textContent };
    });
    assert.equal(placed.inside, true);
    assert.match(placed.line, /^\S+ origin\/main, \S+ v2\.0, \S+ v2\.0-rc$/);
    assert.equal(await arabic.getByTestId('ref-overflow-counts').innerText(), 'فرع بعيد واحد · وسمان');
    await arabic.screenshot({ path: `${shots}/history-ref-overflow-ar.png` });
  });

  it('filters literally, steps through matches with Enter, and "/" focuses the filter', async () => {
    const page = await openSheet();
    await page.locator('[data-testid="history-panel"]').focus();
    let paletteSawSlash = false;
    await page.exposeFunction('__sawSlash', () => {
      paletteSawSlash = true;
    });
    await page.evaluate(() => window.addEventListener('keydown', (event) => event.key === '/' && !event.defaultPrevented && window.__sawSlash()));
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'history-filter');
    assert.equal(paletteSawSlash, false);
    await page.keyboard.type('[glob*]');
    assert.equal((await rowIds(page)).length, 1);
    await page.keyboard.press('Control+a');
    await page.keyboard.type('topic');
    const matches = await rowIds(page);
    // The merge's summary and the three topics.
    assert.equal(matches.length, 4);
    assert.equal(await selectedId(page), null);
    for (const expected of [1, 2, 3, 0]) {
      await page.keyboard.press('Enter');
      assert.equal(await selectedId(page), matches[expected]);
    }
    await page.keyboard.press('Shift+Enter');
    assert.equal(await selectedId(page), matches[3]);
    await page.screenshot({ path: `${shots}/history-filter.png` });
    await page.keyboard.press('Escape');
    assert.ok((await rowIds(page)).length > 4);
    assert.equal(await selectedId(page), matches[3], 'the selection made under the filter stays');
  });

  it('moves with the arrows, page keys, Home and End; B, G, S and Esc work the compare base', async () => {
    const page = await openSheet();
    const ids = await rowIds(page);
    await page.locator('[data-testid="history-panel"]').focus();
    await page.keyboard.press('ArrowDown');
    assert.equal(await selectedId(page), ids[0]);
    await page.keyboard.press('PageDown');
    assert.equal(await selectedId(page), ids[12]);
    await page.keyboard.press('b');
    assert.equal(await page.locator('[data-history-compare-base="true"]').getAttribute('data-commit-id'), ids[12]);
    await page.keyboard.press('Home');
    assert.equal(await selectedId(page), ids[0]);
    assert.match(await page.locator('[data-testid="compare-distance"]').innerText(), /^12 commits newer than base$/);
    await page.keyboard.press('s');
    assert.equal(await selectedId(page), ids[12]);
    assert.equal(await page.locator('[data-history-compare-base="true"]').getAttribute('data-commit-id'), ids[0]);
    await page.keyboard.press('g');
    assert.equal(await selectedId(page), ids[0]);
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('[data-history-compare-base="true"]').count(), 0);
    await page.keyboard.press('End');
    // The oldest of the 50 rows, scrolled into view.
    await page.locator(`[data-commit-id="${'0000008b'.repeat(5)}"]`).waitFor();
    assert.equal(await selectedId(page), '0000008b'.repeat(5));
    await page.keyboard.press('ArrowDown');
    assert.equal(await selectedId(page), '0000008b'.repeat(5));
  });

  it('draws remote avatars from the loopback service without a policy violation and never asks again for an empty one', async () => {
    avatarRequests = [];
    const service = `http://127.0.0.1:${avatarServer.address().port}/avatar`;
    const page = await openSheet(`&avatars=${encodeURIComponent(service)}`, { avatars: true });
    await page.waitForFunction(() => window.historySheet.calls.filter((call) => call.name === 'rpc_get_avatar').length >= 4);
    // The first row's author has a red avatar: its centre pixel is red, not the lane colour.
    const [r, g, b] = await eventually(
      () => pixel(page, 22, 13),
      ([red, green, blue]) => red > 180 && green < 80 && blue < 80,
    );
    assert.ok(r > 180 && g < 80 && b < 80, `avatar drawn: ${[r, g, b]}`);
    await settled(page);
    const asked = await page.evaluate(() => window.historySheet.calls.filter((call) => call.name === 'rpc_get_avatar').map((call) => call.args.url));
    assert.ok(
      asked.every((url) => url.startsWith(`${service}?name=`)),
      'only addresses built from the configured service',
    );
    assert.equal(new Set(asked).size, asked.length, 'each address once');
    await page.locator('[data-testid="history-list"]').evaluate((list) => {
      list.scrollTop = 400;
    });
    await settled(page);
    await page.locator('[data-testid="history-list"]').evaluate((list) => {
      list.scrollTop = 0;
    });
    await page.locator('[data-commit-id]').first().waitFor();
    await settled(page);
    const again = await page.evaluate(() => window.historySheet.calls.filter((call) => call.name === 'rpc_get_avatar').map((call) => call.args.url));
    assert.equal(again.filter((url) => url.includes('name=Bo')).length, 1, 'the empty avatar is not asked again');
    await page.screenshot({ path: `${shots}/history-avatars.png` });
  });

  it('hover dims the commits that are not ancestors', async () => {
    const page = await openSheet('', { colorScheme: 'dark' });
    await page.waitForFunction(() => document.querySelector('[data-testid="commit-graph"]')?.width > 0);
    await settled(page);
    const box = await page.locator('[data-testid="commit-graph"]').boundingBox();
    // Row 1 (the markup commit, lane 1) is no ancestor of row 2 ("Main keeps moving", lane 0).
    const before = await eventually(
      () => pixel(page, 42 - 6, 26 * 1 + 13),
      (value) => value[3] > 0,
    );
    await page.mouse.move(box.x + 22, box.y + 26 * 2 + 13);
    const after = await eventually(
      () => pixel(page, 42 - 6, 26 * 1 + 13),
      (value) => value[3] < before[3] / 2,
    );
    assert.ok(after[3] < before[3] / 2, `row 1 dimmed: ${before} → ${after}`);
    const ancestor = await pixel(page, 22 - 6, 26 * 7 + 13);
    assert.ok(ancestor[1] > 150, `an ancestor stays bright: ${ancestor}`);
    await page.screenshot({ path: `${shots}/history-hover-dark.png` });
  });

  it('drags a branch badge onto a row with the pointer and merges it into the current branch after confirmation', async () => {
    const page = await openSheet();
    const badge = page.locator('[data-ref="refs/heads/topic-a"]');
    const target = page.locator('[data-commit-id]').nth(9);
    const from = await badge.boundingBox();
    const to = await target.boundingBox();
    await page.mouse.move(from.x + 10, from.y + 5);
    await page.mouse.down();
    await page.mouse.move(from.x + 10, from.y + 40, { steps: 4 });
    await page.mouse.move(to.x + 500, to.y + 10, { steps: 6 });
    assert.match(await target.innerText(), /Drop to merge into current branch/);
    await page.screenshot({ path: `${shots}/history-drag.png` });
    await page.mouse.up();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /Merge topic-a into main/);
    assert.match(await dialog.innerText(), /Local branch/);
    await page.screenshot({ path: `${shots}/history-merge-dialog.png` });
    assert.equal(
      (await page.evaluate(() => window.historySheet.calls)).filter((call) => call.name === 'rpc_git_merge').length,
      0,
      'nothing merges before confirmation',
    );
    await dialog.getByRole('button', { name: 'Merge into current branch' }).click();
    await page.getByText('Merge completed.').waitFor();
    const merges = (await page.evaluate(() => window.historySheet.calls)).filter((call) => call.name === 'rpc_git_merge');
    assert.deepEqual(
      merges.map((call) => call.args.source),
      ['refs/heads/topic-a'],
    );
  });

  it('a 5 px move selects the pressed row; dropping on its own row or the current branch merges nothing', async () => {
    const page = await openSheet();
    const rows = page.locator('[data-commit-id]');
    const third = await rows.nth(2).boundingBox();
    await page.mouse.move(third.x + 400, third.y + 10);
    await page.mouse.down();
    await page.mouse.move(third.x + 405, third.y + 10);
    await page.mouse.up();
    assert.equal(await selectedId(page), await rows.nth(2).getAttribute('data-commit-id'));
    assert.equal(await page.getByRole('dialog').count(), 0);

    await page.mouse.move(third.x + 400, third.y + 10);
    await page.mouse.down();
    await page.mouse.move(third.x + 420, third.y + 12, { steps: 4 });
    await page.mouse.up();
    await page.getByText('Drop onto a different commit to start a merge preview.').waitFor();

    const main = await page.locator('[data-ref="refs/heads/main"]').boundingBox();
    const target = await rows.nth(5).boundingBox();
    await page.mouse.move(main.x + 5, main.y + 5);
    await page.mouse.down();
    await page.mouse.move(target.x + 400, target.y + 10, { steps: 6 });
    await page.mouse.up();
    await page.getByText('main is already the current ref. Nothing to merge.').waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal((await page.evaluate(() => window.historySheet.calls)).filter((call) => call.name === 'rpc_git_merge').length, 0);
  });

  it('the commit menu sets the compare base and creates tags only after the dialog checks pass', async () => {
    const page = await openSheet();
    const row = page.locator('[data-commit-id]').nth(7);
    const id = await row.getAttribute('data-commit-id');
    await row.click({ button: 'right' });
    const menu = page.locator('[data-testid="commit-menu"]');
    await menu.waitFor();
    await page.screenshot({ path: `${shots}/history-commit-menu.png` });
    await menu.locator('[data-testid="menu-set-base"]').click();
    assert.equal(await page.locator('[data-history-compare-base="true"]').getAttribute('data-commit-id'), id);

    await row.click({ button: 'right' });
    await page.locator('[data-testid="menu-create-tag"]').click();
    const dialog = page.locator('[data-testid="create-tag"]');
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'Create lightweight tag' }).click();
    await dialog.getByText('Tag name is required.').waitFor();
    await dialog.getByLabel('Tag name').fill('v3.0');
    await dialog.getByLabel('Sign tag with GPG').check();
    await dialog.getByRole('button', { name: 'Create signed tag' }).click();
    await dialog.getByText('Signed tags require an annotation message.').waitFor();
    const tagCalls = () => page.evaluate(() => window.historySheet.calls.filter((call) => call.name === 'rpc_repo_create_tag').map((call) => call.args));
    assert.deepEqual(await tagCalls(), []);
    await dialog.getByLabel('Sign tag with GPG').uncheck();
    await dialog.getByLabel('Annotation message').fill('Release notes');
    await page.screenshot({ path: `${shots}/history-create-tag.png` });
    await dialog.getByRole('button', { name: 'Create annotated tag' }).click();
    await page.getByText('Annotated tag v3.0 created.').waitFor();
    assert.deepEqual(await tagCalls(), [{ repoId: 'sheet', name: 'v3.0', target: id, message: 'Release notes', signed: false }]);
  });

  it('the interactive rebase refuses a plan starting with Squash before any command; it and the reset summary read in light, dark and right-to-left pages', async () => {
    const catalogue = (code) => JSON.parse(readFileSync(new URL(`../../src/shared/locale/messages/${code}.json`, import.meta.url), 'utf8'));
    for (const [name, query, options, code] of [
      ['light', '', {}, 'en'],
      ['dark', '', { colorScheme: 'dark' }, 'en'],
      ['ar', '&locale=ar', {}, 'ar'],
    ]) {
      const text = catalogue(code);
      const page = await openSheet(query, options);
      const release = page.locator(`[data-commit-id="${'00000008'.repeat(5)}"]`);
      await release.click({ button: 'right' });
      await page.locator('[data-testid="menu-interactive-rebase"]').click();
      const dialog = page.locator('[data-testid="interactive-rebase"]');
      await dialog.locator('[data-step-commit]').nth(1).waitFor();
      await dialog.locator('select').first().selectOption('squash');
      await page.locator('[data-testid="rebase-start"]').click();
      await dialog.getByRole('alert').filter({ hasText: text['interactiveRebase.error.firstCommit'] }).waitFor();
      assert.deepEqual(
        (await page.evaluate(() => window.historySheet.calls)).filter((call) => call.name === 'rpc_start_interactive_rebase'),
        [],
      );
      await dialog.locator('select').first().selectOption('reword');
      await page.screenshot({ path: `${shots}/history-interactive-rebase-${name}.png` });
      await page.getByRole('button', { name: text['common.cancel'], exact: true }).click();
      await dialog.waitFor({ state: 'detached' });

      await release.click({ button: 'right' });
      await page.locator('[data-testid="menu-reset-soft"]').click();
      await page.getByRole('dialog').getByRole('button', { name: text['commitContext.dialog.softReset.confirm'], exact: true }).click();
      const summary = page.locator('[data-testid="history-action-summary"]');
      await summary.waitFor();
      assert.equal(await summary.locator('[data-testid="summary-before"]').textContent(), `${'00000001'.repeat(5).slice(0, 7)} Merge topics a, b and c`);
      assert.equal(await summary.locator('[data-testid="summary-after"]').textContent(), `${'00000008'.repeat(5).slice(0, 7)} Release 1.0`);
      // No restore point is loaded on this page: the box says so, not that a loaded one is another action's.
      assert.equal(await summary.locator('[data-testid="summary-no-restore-point"] p').first().textContent(), text['historyAction.summary.recovery.none.body']);
      await page.screenshot({ path: `${shots}/history-reset-summary-${name}.png` });
      await page.getByRole('dialog').filter({ has: summary }).getByRole('button', { name: text['common.close'], exact: true }).last().click();
      await summary.waitFor({ state: 'detached' });

      // The tag checks answer in the page's language.
      await release.click({ button: 'right' });
      await page.locator('[data-testid="menu-create-tag"]').click();
      const tagDialog = page.locator('[data-testid="create-tag"]');
      await tagDialog.locator('button[type="submit"]').click();
      assert.equal(await tagDialog.getByRole('alert').textContent(), text['branchContext.error.tagNameRequired']);
      await tagDialog.locator('input[type="text"], input:not([type])').first().fill('v9');
      await tagDialog.locator('input[type="checkbox"]').check();
      await tagDialog.locator('button[type="submit"]').click();
      await tagDialog.getByRole('alert').filter({ hasText: text['createTag.error.signedNeedsMessage'] }).waitFor();
      await page.screenshot({ path: `${shots}/history-create-tag-check-${name}.png` });
    }
  });

  it('a narrowing list lets its refs column go, label and all, before the summary loses its room', async () => {
    // List widths of about 500, 360 and 270 px: the panel less its timeline.
    for (const width of [560, 420, 330]) {
      const page = await openSheet('', { viewport: { width, height: 600 } });
      await page.locator(`[data-commit-id="${'00000002'.repeat(5)}"] [data-testid="commit-summary"]`).click();
      await settled(page);
      const seen = await page.evaluate(() => {
        const labels = [...document.querySelectorAll('[data-header-column]')].map((node) => ({
          column: node.getAttribute('data-header-column'),
          clipped: node.scrollWidth > node.clientWidth + 1,
        }));
        const row = document.querySelector('[data-history-selected="true"]');
        const summaries = [...document.querySelectorAll('[data-testid="commit-summary"]')];
        return {
          labels,
          refsColumn: row.firstElementChild.getBoundingClientRect().width,
          // Short summaries, the selected one beside its hash included, read whole.
          cut: summaries.filter((node) => node.textContent.length <= 20 && node.scrollWidth > node.clientWidth + 1).map((node) => node.textContent),
        };
      });
      await page.screenshot({ path: `${shots}/history-narrow-${width}.png` });
      assert.deepEqual(
        seen.labels.filter((label) => label.clipped),
        [],
        `${width}: header labels cut short`,
      );
      assert.equal(
        seen.labels.some((label) => label.column === 'refs'),
        seen.refsColumn > 0,
        `${width}: a refs label only over a refs column (${seen.refsColumn} px)`,
      );
      assert.ok(seen.refsColumn === 0 || seen.refsColumn >= 120, `${width}: a refs column of ${seen.refsColumn} px`);
      assert.deepEqual(seen.cut, [], `${width}: summaries cut short`);
    }
  });

  it('reads in the horizontal strip, simple style, and a right-to-left page', async () => {
    const strip = await openSheet('&orientation=horizontal');
    await strip.locator('[data-testid="history-strip"]').waitFor();
    assert.equal(await strip.locator('[data-testid="history-panel"]').getAttribute('data-orientation'), 'horizontal');
    await strip.screenshot({ path: `${shots}/history-horizontal-light.png` });
    const simple = await openSheet('&style=simple', { colorScheme: 'dark' });
    await settled(simple);
    await simple.screenshot({ path: `${shots}/history-vertical-dark-simple.png` });
    const arabic = await openSheet('&locale=ar');
    assert.equal(await arabic.evaluate(() => document.documentElement.dir), 'rtl');
    await arabic.screenshot({ path: `${shots}/history-ar.png` });
  });
});
