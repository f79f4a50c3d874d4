// A 250,000-commit history with merges in ui/dist on the real core (through the relay), with git on
// the same repository as the oracle: End reaches the root commit, a search result 240,000 deep is
// selected and scrolled to, a double click on the minimap lands in the year under the pointer, and
// every row on screen at depths 0, 50,000, 120,000 and 249,000 draws its commit's node, the
// scrollbar dragged by the mouse reaches any depth, and no page is asked for twice.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { basename } from 'node:path';
import { before, describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { makeLargeHistory } from './largeHistory.mjs';
import { eventually, harnessSkip, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/large-history-e2e', import.meta.url));
mkdirSync(shots, { recursive: true });

const COMMITS = 250_000;
// Forty branches that grow in turn: forty lanes, far wider than the graph's column.
const BRANCHES = 40;
const HOUR = 3600;

let stack;
let relay;
let repo;
/** git's listing as the history shows it: ids, times (seconds) and summaries by depth. */
let listing;
const started = (value) => ([stack, relay] = [value, value.relay]);

// Both hygiene files present, so the real core proposes no follow-ups whose dialog would cover the page.
const TIDY = { '.gitignore': '*.tmp\n', '.gitattributes': '* text=auto\n' };

/** ui/dist on the relay with the repository as its one tab. */
async function openApp(viewport, layoutState = {}) {
  const layout = JSON.stringify({ state: { toolbarShowHelp: false, historyPanelShowHelp: false, ...layoutState }, version: 0 });
  // An empty tab active: a click on the repository's tab opens it, as a user does.
  const tabs = JSON.stringify({
    tabs: [
      { id: 'empty', path: '', name: 'empty' },
      { id: repo, path: repo, name: basename(repo) },
    ],
    activeTabId: 'empty',
    tabSignals: {},
  });
  const { page } = await stack.openPage({ storage: { 'repo-tabs-storage': tabs, 'ostrel-layout': layout }, viewport });
  await page.goto(`${stack.origin}/`);
  await page.getByTestId('top-bar').waitFor();
  await page.getByRole('tab', { name: `Open repository tab ${basename(repo)}`, exact: true }).click();
  try {
    await rowOf(page, listing.ids[0]).waitFor({ timeout: 240_000 });
  } catch (error) {
    await page.screenshot({ path: `${shots}/not-listed-${viewport.width}x${viewport.height}.png` });
    throw error;
  }
  return page;
}

const rowOf = (page, id) => page.locator(`[data-commit-id="${id}"]`);

/** The history pages the pages asked the core for since `from` (an index of the relay's calls). */
const pagesAsked = (from = 0) =>
  relay.calls
    .slice(from)
    .filter((call) => call.name === 'rpc_history_fetch_page')
    .map((call) => `${call.args.pageToken ?? ''} ${call.args.limit} ${call.args.revision ?? ''}`);

function expectNoPageTwice(from, what) {
  const asked = pagesAsked(from);
  const twice = asked.filter((key, index) => asked.indexOf(key) !== index);
  assert.deepEqual(twice, [], `${what}: pages asked for twice (of ${asked.length})`);
}

/** The ids of the rows wholly inside the list's viewport, top to bottom. */
const idsOnScreen = (page) =>
  page.evaluate(() => {
    const list = document.querySelector('[data-testid="history-list"]').getBoundingClientRect();
    return [...document.querySelectorAll('[data-commit-id]')]
      .map((row) => ({ id: row.getAttribute('data-commit-id'), box: row.getBoundingClientRect() }))
      .filter(({ box }) => box.top >= list.top && box.bottom <= list.bottom)
      .sort((a, b) => a.box.top - b.box.top)
      .map(({ id }) => id);
  });
const selectedId = (page) => page.locator('[data-history-selected="true"]').getAttribute('data-commit-id');

/** Waits until the commit's row is selected and lies wholly inside the list's viewport. */
async function expectSelectedOnScreen(page, id, what) {
  await eventually(
    () => selectedId(page).catch(() => null),
    (shown) => shown === id,
    120_000,
  );
  // The list scrolls to the selection on a later frame than the one that selects it.
  const onScreen = ([row, list]) => Boolean(row && list && row.y >= list.y - 0.5 && row.y + row.height <= list.y + list.height + 0.5);
  const boxes = () => Promise.all([rowOf(page, id).boundingBox(), page.getByTestId('history-list').boundingBox()]);
  const seen = await eventually(boxes, onScreen, 10_000);
  assert.ok(seen && onScreen(seen), `${what}: the selected row is on screen`);
}

/**
 * The rows wholly on screen whose graph row shows no node: a node is a disc of at least 18 px, so
 * the canvas's line through the row's centre holds a run of 12 opaque pixels or more; lines (2 px)
 * and the edge marks (5 px) never make one.
 */
async function rowsWithoutNode(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('[data-testid="history-graph-column"] [data-testid="commit-graph"]');
    const list = document.querySelector('[data-testid="history-list"]').getBoundingClientRect();
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.width / box.width;
    const context = canvas.getContext('2d');
    const missing = [];
    let checked = 0;
    for (const row of document.querySelectorAll('[data-commit-id]')) {
      const at = row.getBoundingClientRect();
      if (at.top < list.top || at.bottom > list.bottom) continue;
      checked += 1;
      const y = Math.round((at.top + at.height / 2 - box.top) * ratio);
      const pixels = context.getImageData(0, y, canvas.width, 1).data;
      let run = 0;
      let longest = 0;
      for (let x = 0; x < canvas.width; x += 1) {
        run = pixels[x * 4 + 3] > 200 ? run + 1 : 0;
        longest = Math.max(longest, run);
      }
      if (longest < 12 * ratio) missing.push(row.getAttribute('data-commit-id'));
    }
    return { checked, missing };
  });
}

async function expectEveryRowDrawsItsNode(page, what) {
  // The graph draws on the frame after the list moved.
  const drawn = await eventually(
    () => rowsWithoutNode(page),
    (result) => result.checked > 5 && result.missing.length === 0,
    20_000,
  ).catch(async () => rowsWithoutNode(page));
  assert.ok(drawn.checked > 5, `${what}: rows on screen`);
  assert.deepEqual(drawn.missing, [], `${what}: rows whose node is not drawn`);
}

/** The header's label for a column lies over the element that column draws in. */
async function expectHeaderOver(page, column, box, what) {
  const label = await page.locator(`[data-header-column="${column}"]`).boundingBox();
  assert.ok(label, `${what}: a ${column} label`);
  assert.ok(
    label.x >= box.x - 1 && label.x + label.width <= box.x + box.width + 1,
    `${what}: the ${column} label ${JSON.stringify(label)} over ${JSON.stringify(box)}`,
  );
}

async function expectColumnsInPlace(page, what) {
  const graph = await page.getByTestId('history-graph-column').boundingBox();
  await expectHeaderOver(page, 'graph', graph, what);
  const summary = await page.locator('[data-history-selected="true"] [data-testid="commit-summary"]').boundingBox();
  assert.ok(summary.x >= graph.x + graph.width - 0.5, `${what}: the summary after the graph`);
  // The summaries keep room to be read: "commit 123456 on b12" whole, not cut to its first word.
  const cut = await page
    .locator('[data-testid="commit-summary"]')
    .evaluateAll((nodes) =>
      nodes
        .filter((node) => node.closest('[data-history-selected="true"]') === null && node.scrollWidth > node.clientWidth + 1)
        .map((node) => node.textContent),
    );
  assert.deepEqual(cut, [], `${what}: summaries cut short`);
  assert.ok(summary.width >= 60, `${what}: the selected row's summary keeps ${summary.width} px beside its badges`);
  const { authorShown } = await expectHeaderReadable(page, what);
  if (!authorShown) return;
  const author = await page.locator('[data-history-selected="true"] [data-testid="commit-summary"]').evaluate((node) => {
    const block = node.closest('[role="row"]').lastElementChild.getBoundingClientRect();
    return { x: block.left, y: block.top, width: block.width, height: block.height };
  });
  await expectHeaderOver(page, 'author', author, what);
}

/**
 * The header, read as a person reads it: every label it shows is whole, a column too narrow for
 * its label is gone with it, and the author and date labels stand over the rows' block when the
 * rows show one and are gone when they do not.
 */
async function expectHeaderReadable(page, what) {
  const labels = await page
    .locator('[data-header-column]')
    .evaluateAll((nodes) =>
      nodes.map((node) => ({ column: node.getAttribute('data-header-column'), clipped: node.scrollWidth > node.clientWidth + 1, width: node.clientWidth })),
    );
  assert.deepEqual(
    labels.filter((label) => label.clipped),
    [],
    `${what}: labels cut short`,
  );
  const shown = new Set(labels.map((label) => label.column));
  const refsBox = await page.locator('[data-history-selected="true"] [data-testid="commit-summary"]').evaluate((node) => {
    const refs = node.closest('[role="row"]').firstElementChild.getBoundingClientRect();
    return { x: refs.left, y: refs.top, width: refs.width, height: refs.height };
  });
  if (refsBox.width > 0) await expectHeaderOver(page, 'refs', refsBox, what);
  else assert.ok(!shown.has('refs'), `${what}: a refs label over no refs column`);
  const authorShown = await page.locator('[data-history-selected="true"] [data-testid="commit-summary"]').evaluate((node) => {
    const last = node.closest('[role="row"]').lastElementChild;
    return !last.contains(node);
  });
  if (!authorShown) assert.ok(!shown.has('author') && !shown.has('date'), `${what}: author and date labels over no column`);
  return { shown, authorShown };
}

/** The selection banner counts in the whole listing: the row's place and git's count of it. */
async function expectSelectionPosition(page, place, what) {
  const text = await eventually(
    () => page.getByTestId('selection-position').innerText(),
    (shown) => shown.trim() === `${place} / ${COMMITS}`,
    30_000,
  );
  assert.equal(text.trim(), `${place} / ${COMMITS}`, `${what}: the selection banner`);
}

const inspectorShows = (page, id) =>
  eventually(
    () => page.getByTestId('inspector-dock').innerText(),
    (text) => text.includes(listing.summaries.get(id)) && !text.includes('Select a commit to view details'),
    60_000,
  );

describe('a 250,000-commit history on the real core', { skip }, () => {
  useStack({ root: dist, shots }, started);

  before(() => {
    repo = makeLargeHistory(relay, 'large-history', {
      commits: COMMITS,
      branches: BRANCHES,
      tags: 250,
      start: Math.floor(Date.now() / 1000) - (COMMITS + 48) * HOUR,
      step: HOUR,
      files: TIDY,
    });
    const lines = relay.git(repo, ['log', '--all', '--date-order', '--format=%H %ct %s']).trim().split('\n');
    listing = { ids: [], times: [], summaries: new Map() };
    for (const line of lines) {
      const [id, time, ...summary] = line.split(' ');
      listing.ids.push(id);
      listing.times.push(Number(time));
      listing.summaries.set(id, summary.join(' '));
    }
    assert.equal(listing.ids.length, COMMITS);
  });

  it('End reaches the root; a minimap double click lands in its year; every row draws its node at any depth', async () => {
    const from = relay.calls.length;
    const page = await openApp({ width: 1440, height: 900 });
    await expectEveryRowDrawsItsNode(page, 'depth 0');
    await rowOf(page, listing.ids[0]).locator('[data-testid="commit-summary"]').click();
    await inspectorShows(page, listing.ids[0]);
    await page.screenshot({ path: `${shots}/depth-0-1440x900.png` });
    await expectColumnsInPlace(page, 'depth 0');

    // The minimap spans the whole history once its first commit's time is known (about 28 years).
    const minimap = page.getByTestId('time-minimap');
    await eventually(
      () => page.getByTestId('minimap-span').innerText(),
      (text) => /y$/.test(text.trim()),
      60_000,
    );
    const start = listing.times[COMMITS - 1];
    for (const depth of [50_000, 120_000]) {
      const target = listing.times[depth];
      const box = await minimap.boundingBox();
      const end = Math.floor(Date.now() / 1000);
      await minimap.dblclick({ position: { x: box.width / 2, y: ((end - target) / (end - start)) * box.height } });
      // A pixel of the strip is some weeks: the commit landed on is made in the target's year, near its time.
      await eventually(
        async () => {
          const id = await selectedId(page).catch(() => null);
          return id ? listing.ids.indexOf(id) : -1;
        },
        (landed) => landed >= 0 && new Date(listing.times[landed] * 1000).getUTCFullYear() === new Date(target * 1000).getUTCFullYear(),
        120_000,
      );
      const id = await selectedId(page);
      const landed = listing.ids.indexOf(id);
      assert.ok(Math.abs(landed - depth) < 2_000, `the jump to depth ${depth} landed at ${landed}`);
      await expectSelectedOnScreen(page, id, `minimap jump to ${depth}`);
      await inspectorShows(page, id);
      await expectEveryRowDrawsItsNode(page, `depth ${depth}`);
      await page.screenshot({ path: `${shots}/depth-${depth}-1440x900.png` });
    }

    // End: the root commit, selected and on screen.
    await page.getByTestId('history-panel').focus();
    await page.keyboard.press('End');
    const root = listing.ids[COMMITS - 1];
    assert.equal(relay.git(repo, ['rev-list', '--max-parents=0', '--all']).trim(), root);
    await expectSelectedOnScreen(page, root, 'End');
    await inspectorShows(page, root);
    await expectSelectionPosition(page, COMMITS, 'End');
    await page.screenshot({ path: `${shots}/root-1440x900.png` });
    // Row 249,000 is 999 rows above the root: scrolled to, it draws its node as the root's rows do.
    await expectEveryRowDrawsItsNode(page, 'depth 249,999');
    const list = page.getByTestId('history-list');
    await list.evaluate((element, rows) => element.scrollBy({ top: -rows * 26 }), COMMITS - 1 - 249_000);
    await rowOf(page, listing.ids[249_000]).waitFor();
    await expectEveryRowDrawsItsNode(page, 'depth 249,000');
    await page.screenshot({ path: `${shots}/depth-249000-1440x900.png` });
    expectNoPageTwice(from, 'two minimap jumps, End and a scroll');
  });

  it('the scrollbar spans the whole history: dragged half way, it shows the commits git lists at that depth', async () => {
    const from = relay.calls.length;
    const page = await openApp({ width: 1024, height: 700 });
    await rowOf(page, listing.ids[0]).locator('[data-testid="commit-summary"]').click();
    await inspectorShows(page, listing.ids[0]);
    await page.screenshot({ path: `${shots}/depth-0-1024x700.png` });
    const list = page.getByTestId('history-list');
    const rowHeight = (await rowOf(page, listing.ids[0]).boundingBox()).height;
    const extent = await eventually(
      () => list.evaluate((element) => element.scrollHeight),
      (height) => height >= COMMITS * rowHeight,
      60_000,
    );
    assert.ok(extent >= COMMITS * rowHeight, `the list's extent ${extent} px stands for ${COMMITS} rows`);
    // Headless Chromium draws no scrollbar: the thumb's drag is played as the scroll positions it
    // passes, one a frame, down to about half the track.
    const top = await list.evaluate(async (element) => {
      const end = 0.48 * (element.scrollHeight - element.clientHeight);
      for (let step = 1; step <= 20; step += 1) {
        element.scrollTop = (end * step) / 20;
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      return element.scrollTop;
    });
    const depth = Math.floor(top / rowHeight);
    assert.ok(depth > 100_000, `the drag reached depth ${depth}, beyond the first window`);
    // The rows on screen are git's, at that depth, in git's order; none is selected by the scroll.
    const shown = await eventually(
      () => idsOnScreen(page),
      (ids) => ids.length > 5 && listing.ids.indexOf(ids[0]) >= depth - 1,
      60_000,
    );
    const at = listing.ids.indexOf(shown[0]);
    assert.ok(Math.abs(at - depth) <= 1, `rows of depth ${at} shown at scroll depth ${depth}`);
    assert.deepEqual(shown, listing.ids.slice(at, at + shown.length));
    await expectEveryRowDrawsItsNode(page, `depth ${at} by the scrollbar`);
    // A row clicked there is the one the details pane shows.
    await rowOf(page, shown[3]).locator('[data-testid="commit-summary"]').click();
    await inspectorShows(page, shown[3]);
    await page.screenshot({ path: `${shots}/scrollbar-${at}-1024x700.png` });
    expectNoPageTwice(from, 'a drag of the scrollbar');
    // End from there: the root, as the details pane shows it.
    await page.getByTestId('history-panel').focus();
    await page.keyboard.press('End');
    await expectSelectedOnScreen(page, listing.ids[COMMITS - 1], 'End at 1024');
    await inspectorShows(page, listing.ids[COMMITS - 1]);
    await expectEveryRowDrawsItsNode(page, 'the root at 1024');
    await page.screenshot({ path: `${shots}/root-1024x700.png` });
  });

  it('a commit 240,000 deep found from the command palette is selected, on screen and in the details pane', async () => {
    const depth = 240_000;
    const id = listing.ids[depth];
    const summary = listing.summaries.get(id);
    assert.equal(relay.git(repo, ['merge-base', '--is-ancestor', id, 'HEAD'], { allowFailure: true }).status, 0, 'HEAD reaches it, as the search does');
    // At 1024 the commit panel stays open beside the details pane and the sidebar: the list is at its narrowest.
    for (const [viewport, layoutState] of [
      [{ width: 1440, height: 900 }, {}],
      [{ width: 1024, height: 700 }, { autoCollapseCommitPanel: false }],
    ]) {
      const from = relay.calls.length;
      const page = await openApp(viewport, layoutState);
      await page.keyboard.press('Control+k');
      const palette = page.getByTestId('command-palette');
      await palette.locator('input').fill(summary);
      const result = palette.getByRole('option').filter({ hasText: id });
      await result.first().waitFor({ timeout: 120_000 });
      await result.first().click();
      await expectSelectedOnScreen(page, id, `search result at ${viewport.width}`);
      await inspectorShows(page, id);
      await expectEveryRowDrawsItsNode(page, `depth ${depth} at ${viewport.width}`);
      await expectSelectionPosition(page, depth + 1, `search result at ${viewport.width}`);
      await expectColumnsInPlace(page, `depth ${depth} at ${viewport.width}`);
      await page.screenshot({ path: `${shots}/search-${depth}-${viewport.width}x${viewport.height}.png` });
      if (viewport.width === 1024) {
        // No room for the list beside both: the commit panel folds to its rail. Opened again, it
        // takes the details pane's place, and the list keeps its room.
        const dock = page.getByTestId('commit-panel-dock');
        assert.equal(await dock.getAttribute('data-collapsed'), 'true', 'at 1024 the commit panel folds to its rail');
        await dock.getByRole('button', { name: 'Open' }).click();
        await page.locator('[data-testid="commit-panel-dock"][data-collapsed="false"]').waitFor();
        await page.getByTestId('inspector-dock').waitFor({ state: 'detached' });
        await page.getByTestId('commit-panel').waitFor();
        await expectColumnsInPlace(page, `depth ${depth} at 1024 with the commit panel open`);
        await page.screenshot({ path: `${shots}/search-${depth}-1024x700-commit-panel.png` });
      }
      expectNoPageTwice(from, `a search result at ${viewport.width}`);
      await stack.closePages();
    }
  });
});
