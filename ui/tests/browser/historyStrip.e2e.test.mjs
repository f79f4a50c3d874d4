// The horizontal history strip on a 100,000-commit history (one git fast-import) through the real
// core: its canvas stays within what browsers draw, and after scrolling to the oldest end it still
// draws and hit-tests the commits under the pointer, as git lists them.
import assert from 'node:assert/strict';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { eventually, harnessSkip, importCommits, openStoresPanel, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);
const shots = fileURLToPath(new URL('../../build/screenshots/history-strip-e2e', import.meta.url));

const COMMITS = 100_000;
// Chromium, the strictest engine the page runs in, draws nothing on a canvas with a side over
// 32,767 px or more than 268,435,456 pixels; the strip keeps well inside that.
const MAX_SIDE = 32_767;
const MAX_AREA = 268_435_456;
// The first lane's centre in the strip's canvas: margin 12 px plus half a 20 px lane.
const LANE_Y = 22;

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

/** git's rows of the whole log, in the history store's shape. */
function gitRows(repo) {
  return relay
    .git(repo, ['log', '--all', '--decorate=full', '--format=%H%x00%P%x00%an%x00%at%x00%s%x00%D'])
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [id, parents, author, time, summary, decorations] = line.split('\0');
      const refs = decorations
        ? decorations.split(', ').flatMap((item) => (item.startsWith('HEAD -> ') ? [item.slice(8)] : item === 'HEAD' ? [] : [item.replace(/^tag: /, '')]))
        : [];
      return {
        id,
        summary,
        refs,
        parents: parents ? parents.split(' ') : [],
        isMerge: parents.includes(' '),
        timestamp: Number(time) * 1000,
        isWip: false,
        isAiAuthored: false,
        author,
      };
    });
}

/** The canvas's size in pixels, its box, and the share of painted pixels along the first lane. */
const canvasState = (page) =>
  page.locator('[data-testid="history-strip"] [data-testid="commit-graph"]').evaluate((canvas, laneY) => {
    const box = canvas.getBoundingClientRect();
    const ratio = canvas.height / box.height;
    const row = canvas.getContext('2d').getImageData(0, Math.round(laneY * ratio), canvas.width, 1).data;
    let painted = 0;
    for (let x = 0; x < canvas.width; x += 1) if (row[x * 4 + 3] > 0) painted += 1;
    return {
      width: canvas.width,
      height: canvas.height,
      box: { left: box.left, right: box.right, top: box.top, width: box.width },
      painted: painted / canvas.width,
    };
  }, LANE_Y);

describe('the history strip on a long history', { skip }, () => {
  useStack({ shots }, started);

  it('100,000 commits: the canvas keeps within browser limits and draws the oldest end after scrolling there', async () => {
    // The root is the oldest commit, so the repository's first moment starts the strip's time range.
    const repo = relay.tempDir('long');
    relay.git(repo, ['init', '-q', '-b', 'main']);
    importCommits(relay, repo, COMMITS, { branch: 'main', prefix: 'c', start: 1_600_000_000 });
    relay.git(repo, ['reset', '-q', '--hard']);
    const rows = gitRows(repo);
    assert.equal(rows.length, COMMITS);

    const { page, repoId } = await openStoresPanel(stack, 'history', { repo, height: 800 });
    await page.evaluate(() => {
      const { actions } = window.stores.layout.getState();
      actions.setGraphOrientation('horizontal');
      actions.setHistoryColumnVisible('graph', true);
    });
    // The core's first 1,000 rows, checked against git's; the rest as git lists them.
    await page.evaluate(([id, limit]) => window.stores.history.getState().subscribe(id, 'ALL', null, limit), [repoId, COMMITS]);
    await page.waitForFunction(() => window.stores.history.getState().entries.filter((entry) => !entry.isWip).length >= 1000, null, { timeout: 120_000 });
    const fromCore = await page.evaluate(() =>
      window.stores.history
        .getState()
        .entries.filter((entry) => !entry.isWip)
        .map((entry) => [entry.id, entry.parents, entry.summary, entry.timestamp]),
    );
    assert.deepEqual(
      fromCore,
      rows.slice(0, fromCore.length).map((row) => [row.id, row.parents, row.summary, row.timestamp]),
    );
    await page.evaluate((rest) => {
      const history = window.stores.history;
      history.setState({ entries: [...history.getState().entries, ...rest], hasMore: false });
    }, rows.slice(fromCore.length));
    const strip = page.getByTestId('history-strip');
    await strip.waitFor();
    const length = await eventually(
      () => strip.evaluate((element) => element.scrollWidth),
      (width) => width > 1_000_000,
      120_000,
    );
    assert.ok(length > 1_000_000, `the strip scrolls over ${length} px`);

    const check = async (where) => {
      const state = await eventually(
        () => canvasState(page),
        (seen) => seen.painted > 0.9,
        60_000,
      );
      await page.screenshot({ path: `${shots}/strip-${where.replace(/ /g, '-')}.png` });
      const view = await strip.boundingBox();
      assert.ok(
        state.width <= MAX_SIDE && state.height <= MAX_SIDE && state.width * state.height <= MAX_AREA,
        `${where}: canvas ${state.width} x ${state.height}`,
      );
      // No wider than the strip's window and over it (the time band under it may let the strip
      // scroll a few pixels past the graph's end, where the canvas stops).
      assert.ok(
        state.box.width <= view.width + 0.5 && state.box.left >= view.x - 8 && state.box.right <= view.x + view.width + 0.5,
        `${where}: the canvas ${JSON.stringify(state.box)} over the strip's window ${JSON.stringify(view)}`,
      );
      assert.ok(state.painted > 0.9, `${where}: the lane is drawn across ${Math.round(state.painted * 100)} % of the canvas`);
      return { state, view };
    };
    await check('at the newest end');

    // To the oldest end, as the End key on the strip does.
    await strip.focus();
    await strip.press('End');
    await eventually(
      () => strip.evaluate((element) => element.scrollWidth - element.clientWidth - element.scrollLeft),
      (left) => left <= 1,
      30_000,
    );
    const { state } = await check('at the oldest end');
    await page.screenshot({ path: `${shots}/strip-oldest-end.png` });

    // The pointer over the lane near the right edge finds the oldest commits, as git lists them.
    const y = state.box.top + LANE_Y;
    let hovered = null;
    for (let x = state.box.right - 4; x > state.box.left && !hovered; x -= 3) {
      await page.mouse.move(x, y);
      hovered = await page.evaluate(() => window.stores.history.getState().hoveredCommitId);
    }
    assert.ok(hovered, 'a node under the pointer at the oldest end');
    const index = rows.findIndex((row) => row.id === hovered);
    assert.ok(index >= COMMITS - 60, `the node under the pointer is git's commit ${index} of ${COMMITS}`);
  });
});
