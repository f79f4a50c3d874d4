// The history workspace of ui/dist on the real core (through the relay), with git on the same
// repositories as the oracle: the graph stays in its column at any lane count, an edge never runs
// through a node that is not its end, the checkout marks follow HEAD, the scope button narrows the
// list to what HEAD reaches, and a repository that is still loading shows no one else's state.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { basename } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS } from './browser.mjs';
import { commitAll, eventually, harnessSkip, makeRepo, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/history-workspace-e2e', import.meta.url));
mkdirSync(shots, { recursive: true });

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

const SIZES = [
  { width: 1440, height: 900 },
  { width: 1024, height: 700 },
];

// An empty tab active: a click on a repository's tab opens it, as a user does.
const tabsStorage = (repos) =>
  JSON.stringify({
    tabs: [{ id: 'empty', path: '', name: 'empty' }, ...repos.map((path) => ({ id: path, path, name: basename(path) }))],
    activeTabId: 'empty',
    tabSignals: {},
  });
const repoTab = (page, repo) => page.getByRole('tab', { name: `Open repository tab ${basename(repo)}`, exact: true });

/**
 * ui/dist on the relay with `repos` as open tabs, the first active. `hold` names commands whose
 * answers the page keeps back until `release()`; the real core still answers them.
 */
async function openApp(repos, { viewport = SIZES[0], colorScheme = 'light', locale, hold = [] } = {}) {
  // The toolbar's guide would cover the panel's buttons; the history's own guide stays.
  const layout = JSON.stringify({ state: { toolbarShowHelp: false }, version: 0 });
  const { page } = await stack.openPage({ storage: { 'repo-tabs-storage': tabsStorage(repos), 'ostrel-layout': layout }, viewport, colorScheme });
  await page.addInitScript((held) => {
    const bridge = window.__OSTREL_BRIDGE__;
    const waiting = [];
    window.__held = new Set(held);
    window.__heldCount = () => waiting.length;
    window.__release = () => {
      window.__held.clear();
      for (const resume of waiting.splice(0)) resume();
    };
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (name, args) => {
      const answer = invoke(name, args);
      if (!window.__held.has(name)) return answer;
      return new Promise((resolve) => waiting.push(resolve)).then(() => answer);
    };
  }, hold);
  await page.goto(`${stack.origin}/${locale ? `?locale=${locale}` : ''}`);
  await page.getByTestId('top-bar').waitFor();
  await repoTab(page, repos[0]).click();
  return page;
}

const realRows = (page) => page.locator('[data-commit-id]:not([data-commit-id="WIP_NODE"])');
const rowOf = (page, id) => page.locator(`[data-commit-id="${id}"]`);
const git = (repo, args) => relay.git(repo, args).trim();
const lines = (text) => text.split('\n').filter(Boolean);

/** Waits until the history lists exactly git's commits for `range`, in git's order. */
async function expectRows(page, repo, range) {
  const expected = lines(git(repo, ['log', '--format=%H', ...range]));
  const shown = await eventually(
    () => realRows(page).evaluateAll((rows) => rows.map((row) => row.getAttribute('data-commit-id'))),
    (ids) => ids.join() === expected.join(),
    20_000,
  );
  if (shown.join() !== expected.join()) await page.screenshot({ path: `${shots}/failed-rows-${basename(repo)}.png` });
  assert.deepEqual(shown, expected);
}

/** `lanes` branches of `depth` commits each off one root, their dates interleaved, in one fast-import. */
function manyLanes(name, lanes, depth) {
  const repo = tidyRepo(name);
  const root = git(repo, ['rev-parse', 'HEAD']);
  const start = Math.floor(Date.now() / 1000) - lanes * depth - 100;
  let stream = '';
  let mark = 0;
  const tips = new Map();
  for (let step = 0; step < depth; step += 1) {
    for (let lane = 0; lane < lanes; lane += 1) {
      mark += 1;
      const branch = `lane-${String(lane).padStart(2, '0')}`;
      const message = `${branch} commit ${step + 1} with a summary long enough to need its room\n`;
      stream += `commit refs/heads/${branch}\nmark :${mark}\ncommitter Lane Tester <lanes@example.com> ${start + mark} +0000\n`;
      stream += `data ${Buffer.byteLength(message)}\n${message}from ${tips.get(branch) ?? root}\n`;
      stream += `M 100644 inline ${branch}.txt\ndata 2\n${step}\n`;
      tips.set(branch, `:${mark}`);
    }
  }
  relay.git(repo, ['fast-import', '--quiet'], { input: stream });
  return repo;
}

/**
 * main: a, b, then m merging side (s, forked at a); topic forks at b (t). Dates m > t > b > s > a,
 * so git lists m, t, b, s, a and t stands between the merge and its second parent.
 */
function mergeOverTip(name) {
  const repo = relay.tempDir(name);
  relay.git(repo, ['init', '-q', '-b', 'main']);
  let stream = '';
  const commit = (mark, branch, message, from, merge) => {
    stream += `commit refs/heads/${branch}\nmark :${mark}\ncommitter Graph Tester <graph@example.com> ${1_700_000_000 + mark * 10} +0000\n`;
    stream += `data ${message.length}\n${message}\n`;
    if (from) stream += `from :${from}\n`;
    if (merge) stream += `merge :${merge}\n`;
    stream += `M 100644 inline ${branch}.txt\ndata ${message.length}\n${message}\n`;
    if (mark === 1) for (const [file, text] of Object.entries(TIDY)) stream += `M 100644 inline ${file}\ndata ${text.length}\n${text}\n`;
  };
  commit(1, 'main', 'a', null, null);
  commit(2, 'side', 's on side', 1, null);
  commit(3, 'main', 'b on main', 1, null);
  commit(4, 'topic', 't on topic', 3, null);
  commit(5, 'main', 'm merges side', 3, 2);
  relay.git(repo, ['fast-import', '--quiet'], { input: stream });
  relay.git(repo, ['reset', '-q', '--hard']);
  return repo;
}

/** The graph canvas's pixel (RGBA) at a point of the page. */
const pixelAt = (page, x, y) =>
  page.locator('[data-testid="commit-graph"]').evaluate(
    (canvas, [px, py]) => {
      const box = canvas.getBoundingClientRect();
      const ratio = canvas.width / box.width;
      return [...canvas.getContext('2d').getImageData(Math.round((px - box.left) * ratio), Math.round((py - box.top) * ratio), 1, 1).data];
    },
    [x, y],
  );

/** The node's centre on the page, found by hovering each lane of its row until the graph says so. */
async function nodeCentre(page, id) {
  const row = await rowOf(page, id).boundingBox();
  const graph = await page.locator('[data-testid="commit-graph"]').boundingBox();
  const y = row.y + row.height / 2;
  for (let lane = 0; 22 + lane * 20 < graph.width; lane += 1) {
    const x = graph.x + 22 + lane * 20;
    await page.mouse.move(x, y);
    const cursor = await page.locator('[data-testid="commit-graph"]').evaluate((canvas) => canvas.style.cursor);
    if (cursor === 'grab') return { x, y };
  }
  throw new Error(`no node for ${id} in its row`);
}

// Both hygiene files present, so the real core proposes no follow-ups whose dialog would cover the page.
const TIDY = { '.gitignore': '*.tmp\n', '.gitattributes': '* text=auto\n' };
const tidyRepo = (name, files = { 'README.md': 'hello\n' }) => makeRepo(relay, name, { ...TIDY, ...files });

const boxOf = (page, testId) => page.getByTestId(testId).boundingBox();

/** Whether the topmost element at the centre of `testId`'s box belongs to it. */
const ownsItsCentre = (page, testId) =>
  page.getByTestId(testId).evaluate((element) => {
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return element.contains(hit);
  });

describe('history workspace on the real core', { skip }, () => {
  useStack({ root: dist, shots }, started);

  it('forty lanes scrolled to the end: the graph keeps to its column, summaries stay readable, the inspector and commit panel keep their clicks', async () => {
    const repo = manyLanes('lanes', 40, 8);
    const total = Number(git(repo, ['rev-list', '--count', '--all']));
    for (const [index, viewport] of SIZES.entries()) {
      const page = await openApp([repo], { viewport, colorScheme: index === 0 ? 'light' : 'dark' });
      await realRows(page).first().waitFor();
      await realRows(page).nth(3).locator('[data-testid="commit-summary"]').click();
      await page.getByTestId('inspector-dock').waitFor();
      // Down to the last commit: every page of the history loaded, every lane laid out.
      const list = page.getByTestId('history-list');
      await eventually(
        async () => {
          await list.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
          return realRows(page).last().getAttribute('data-commit-id');
        },
        (last) => last === git(repo, ['rev-list', '--max-parents=0', 'HEAD']),
      );
      assert.equal(Number(await page.getByTestId('history-panel').evaluate(() => document.querySelectorAll('[data-commit-id]').length)) > 0, true);
      await page.screenshot({ path: `${shots}/lanes-${viewport.width}x${viewport.height}-${index === 0 ? 'light' : 'dark'}.png` });
      const listBox = await boxOf(page, 'history-list');
      const column = await boxOf(page, 'history-graph-column');
      const canvas = await boxOf(page, 'commit-graph');
      const inspector = await boxOf(page, 'inspector-dock');
      assert.ok(
        column.x + column.width <= listBox.x + listBox.width + 0.5,
        `graph column ends at ${column.x + column.width}, the list at ${listBox.x + listBox.width}`,
      );
      assert.ok(canvas.x + canvas.width <= listBox.x + listBox.width + 0.5, 'the canvas stays in the list');
      assert.ok(listBox.x + listBox.width <= inspector.x + 0.5, 'the list ends before the inspector');
      // The summaries of the rows in view keep their room after the graph.
      const summaries = await page.locator('[data-testid="commit-summary"]').evaluateAll((nodes) =>
        nodes
          .map((node) => ({ box: node.getBoundingClientRect(), whole: node.scrollWidth <= node.clientWidth + 1 }))
          .filter(({ box }) => box.bottom > 0 && box.top < innerHeight)
          .map(({ box, whole }) => ({ left: box.left, width: box.width, whole })),
      );
      assert.ok(summaries.length > 5);
      for (const summary of summaries) {
        assert.ok(summary.left >= column.x + column.width - 0.5, 'summary after the graph');
        // At 1024 px the commit panel folds and the inspector yields, so the list keeps its least width: the summary keeps a share.
        // A short summary shown whole ("initial") may be narrower than that share.
        assert.ok(
          (summary.whole || summary.width >= Math.min(40, listBox.width / 5)) && summary.left + summary.width <= listBox.x + listBox.width + 0.5,
          `summary ${JSON.stringify(summary)} in a list ending at ${listBox.x + listBox.width}`,
        );
      }
      for (const target of ['inspector-dock', 'commit-panel-dock']) assert.equal(await ownsItsCentre(page, target), true, `${target} keeps its clicks`);
      assert.equal(total, 40 * 8 + 1);
      await stack.closePages();
    }
  });

  it('the merge edge to its second parent goes round a branch tip listed between them; the scope button shows what HEAD reaches', async () => {
    const repo = mergeOverTip('merge-over-tip');
    const page = await openApp([repo]);
    await expectRows(page, repo, ['--all']);
    const [, tip] = lines(git(repo, ['log', '--all', '--format=%H']));
    assert.equal(git(repo, ['log', '-1', '--format=%s', tip]), 't on topic');
    // Half a row below the tip, in its lane, is the way to b: nothing but the tip's own edge runs
    // there, and it turns before; an edge through the tip would go on down.
    const centre = await nodeCentre(page, tip);
    await page.mouse.move(0, 0);
    const below = await eventually(
      () => pixelAt(page, centre.x, centre.y + 26),
      () => true,
    );
    assert.equal(below[3], 0, `an edge runs on below the branch tip: ${below}`);
    await page.screenshot({ path: `${shots}/merge-over-tip.png` });

    await page.getByRole('button', { name: 'Show current only', exact: true }).click();
    await page.getByTestId('scope-banner').and(page.locator('[data-scope="current"]')).waitFor();
    await expectRows(page, repo, ['HEAD']);
    await page.getByRole('button', { name: 'Show all branches', exact: true }).click();
    await expectRows(page, repo, ['--all']);
  });

  it('a repository stored as the active tab opens as the page starts, with no click on its tab', async () => {
    const repo = mergeOverTip('stored-active-tab');
    const tabs = JSON.stringify({ tabs: [{ id: repo, path: repo, name: basename(repo) }], activeTabId: repo, tabSignals: {} });
    const layout = JSON.stringify({ state: { toolbarShowHelp: false }, version: 0 });
    const { page } = await stack.openPage({ storage: { 'repo-tabs-storage': tabs, 'ostrel-layout': layout } });
    await page.goto(`${stack.origin}/`);
    await page.getByTestId('top-bar').waitFor();
    await expectRows(page, repo, ['--all']);
    assert.equal(await page.getByTestId('restoring').count(), 0, 'still "Restoring Workspace"');
  });

  it("HEAD and the current mark follow the branch picker's switch, then a merge, as git symbolic-ref says", async () => {
    const repo = tidyRepo('switching');
    relay.git(repo, ['checkout', '-q', '-b', 'feature']);
    commitAll(relay, repo, { 'feature.txt': 'feature\n' }, 'feature work');
    relay.git(repo, ['checkout', '-q', 'main']);
    commitAll(relay, repo, { 'main.txt': 'main\n' }, 'main work');
    const page = await openApp([repo]);
    await expectRows(page, repo, ['--all']);

    const current = async () => {
      const marked = await page.locator('[data-history-current-checkout="true"]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-commit-id')));
      const branch = (await page.getByTestId('branch-button').innerText()).split('\n').pop().trim();
      return { marked, branch };
    };
    const expectCurrent = async () => {
      const symbolic = git(repo, ['symbolic-ref', 'HEAD']);
      const commit = git(repo, ['rev-parse', 'HEAD']);
      const wanted = { marked: [commit], branch: symbolic.replace('refs/heads/', '') };
      const shown = await eventually(current, (seen) => JSON.stringify(seen) === JSON.stringify(wanted));
      assert.deepEqual(shown, wanted);
    };
    await expectCurrent();

    const pick = async (branch) => {
      await page.getByTestId('branch-button').click();
      await page.locator(`[data-testid="branch-option"][data-ref="refs/heads/${branch}"]`).click();
      await eventually(
        () => git(repo, ['symbolic-ref', 'HEAD']),
        (ref) => ref === `refs/heads/${branch}`,
      );
    };
    await pick('feature');
    await expectCurrent();
    await page.screenshot({ path: `${shots}/switched-to-feature.png` });
    await pick('main');
    await expectCurrent();
    relay.git(repo, ['merge', '-q', '--no-ff', '-m', 'merge feature', 'feature']);
    await expectCurrent();
    await pick('feature');
    await expectCurrent();
  });

  it('while a repository loads: no branches of the one before, no "No branches", no "Publish pending", no ticked "Sign"', async () => {
    const bare = relay.tempDir('published.git');
    relay.git(bare, ['init', '-q', '--bare', '-b', 'main']);
    const first = tidyRepo('published');
    relay.git(first, ['branch', 'only-in-published']);
    relay.git(first, ['remote', 'add', 'origin', `file://${bare}`]);
    relay.git(first, ['push', '-q', '-u', 'origin', 'main']);
    const second = tidyRepo('second');
    relay.git(second, ['branch', 'only-in-second']);
    const page = await openApp([first, second]);
    const sidebar = page.getByTestId('side-panel');
    await sidebar.getByText('only-in-published', { exact: true }).waitFor();
    await eventually(
      () => page.getByTestId('toolbar-status').innerText(),
      (text) => text === 'Worktree clean',
    );

    await page.evaluate(() => window.__held.add('rpc_repo_list_branch_page').add('rpc_repo_get_config'));
    await repoTab(page, second).click();
    await eventually(
      () => page.evaluate(() => window.__heldCount()),
      (count) => count >= 2,
    );
    await sidebar.getByTestId('branches-loading').waitFor();
    assert.equal(await sidebar.getByText('only-in-published', { exact: true }).count(), 0, "the previous repository's branch");
    assert.equal(await sidebar.getByText('No branches', { exact: true }).count(), 0);
    assert.notEqual(await page.getByTestId('toolbar-status').innerText(), 'Publish pending');
    const sign = page.getByTestId('sign-commit');
    assert.equal(await sign.isChecked(), false, 'Sign is not ticked before the configuration is read');
    await page.screenshot({ path: `${shots}/repository-loading.png` });

    await page.evaluate(() => window.__release());
    await sidebar.getByText('only-in-second', { exact: true }).waitFor();
    await eventually(
      () => page.getByTestId('toolbar-status').innerText(),
      (text) => text === 'Publish pending',
    );
    const gpgsign = relay.git(second, ['config', '--get', 'commit.gpgsign'], { allowFailure: true });
    await eventually(
      () => sign.isEnabled(),
      (enabled) => enabled,
    );
    assert.equal(await sign.isChecked(), String(gpgsign.stdout ?? gpgsign).trim() === 'true');
  });
});
