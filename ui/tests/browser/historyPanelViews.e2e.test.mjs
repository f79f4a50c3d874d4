// The history panel's own views on the real core (through the relay): the guide card, the layout
// and legend popovers, the column menu, the Alt layout shortcuts, the selected-commit banner, the
// minimap's controls and the history's failure views; each drawn in light, dark and Arabic at two
// window sizes, with nothing cut off or covered.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { basename } from 'node:path';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { settled, TEST_LIMIT_MS } from './browser.mjs';
import { inspectView, measureColumns, pastEdges } from './layoutChecks.mjs';
import { commitFile, eventually, harnessSkip, useStack } from './relayPage.mjs';

const skip = harnessSkip();
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/history-panel-views-e2e', import.meta.url));
mkdirSync(shots, { recursive: true });

let stack;
let relay;
const started = (value) => ([stack, relay] = [value, value.relay]);

const SIZES = [
  { width: 1440, height: 900 },
  { width: 1024, height: 700 },
];
const LOOKS = [
  { name: 'light', colorScheme: 'light' },
  { name: 'dark', colorScheme: 'dark' },
  { name: 'ar', colorScheme: 'light', locale: 'ar' },
];

const TIDY = { '.gitignore': '*.tmp\n', '.gitattributes': '* text=auto\n' };
const git = (repo, args) => relay.git(repo, args).trim();
const now = () => Math.floor(Date.now() / 1000);

/**
 * main with a week of history, from its root seven days ago to a commit now, one every seven
 * hours; a tag, a feature branch and a remote-tracking branch.
 */
function decoratedRepo(name) {
  const repo = relay.tempDir(name);
  relay.git(repo, ['init', '-q', '-b', 'main']);
  const start = now() - 7 * 86400;
  const blob = (path, text) => `M 100644 inline ${path}\ndata ${Buffer.byteLength(text)}\n${text}`;
  let stream = '';
  for (let i = 0; i <= 24; i += 1) {
    const message = i === 0 ? 'initial\n' : `step ${i}\n`;
    stream += `commit refs/heads/main\nmark :${i + 1}\ncommitter Relay Tester <relay@example.com> ${start + i * 7 * 3600} +0000\n`;
    stream += `data ${Buffer.byteLength(message)}\n${message}`;
    if (i > 0) stream += `from :${i}\n`;
    const files = i === 0 ? { ...TIDY, 'README.md': 'hello\n' } : { [`step-${i % 7}.txt`]: `step ${i}\n` };
    stream += Object.entries(files)
      .map(([path, text]) => blob(path, text))
      .join('');
  }
  relay.git(repo, ['fast-import', '--quiet'], { input: stream });
  relay.git(repo, ['reset', '-q', '--hard']);
  relay.git(repo, ['tag', 'v1.0', 'HEAD~3']);
  relay.git(repo, ['branch', 'feature', 'HEAD~6']);
  relay.git(repo, ['update-ref', 'refs/remotes/origin/main', 'HEAD~1']);
  return repo;
}

/** A commit on feature, merged into main: a merge commit the minimap marks. */
function mergeFeature(repo) {
  relay.git(repo, ['checkout', '-q', 'feature']);
  commitFile(relay, repo, 'feature.txt', 'feature\n', 'feature work');
  relay.git(repo, ['checkout', '-q', 'main']);
  relay.git(repo, ['merge', '-q', '--no-ff', '-m', 'merge feature', 'feature']);
}

const tabsStorage = (repo) =>
  JSON.stringify({
    tabs: [
      { id: 'empty', path: '', name: 'empty' },
      { id: repo, path: repo, name: basename(repo) },
    ],
    activeTabId: 'empty',
    tabSignals: {},
  });

/** ui/dist on the relay with `repo` opened from its tab; `failHistory` makes the history listing fail with that text. */
async function openApp(repo, { viewport = SIZES[0], colorScheme = 'light', locale, failHistory } = {}) {
  const layout = JSON.stringify({ state: { toolbarShowHelp: false, historyPanelShowHelp: true }, version: 0 });
  const { page } = await stack.openPage({ storage: { 'repo-tabs-storage': tabsStorage(repo), 'ostrel-layout': layout }, viewport, colorScheme });
  if (failHistory) {
    // The one fault the real core cannot be made to show here: git missing from the machine.
    await page.addInitScript((text) => {
      const bridge = window.__OSTREL_BRIDGE__;
      const invoke = bridge.invoke.bind(bridge);
      bridge.invoke = (name, args) => (name === 'subscribe_history' ? Promise.reject(text) : invoke(name, args));
    }, failHistory);
  }
  await page.goto(`${stack.origin}/${locale ? `?locale=${locale}` : ''}`);
  await page.getByTestId('top-bar').waitFor();
  await page.getByRole('tab', { name: new RegExp(basename(repo)) }).click();
  return page;
}

/** Waits as `eventually` does, and fails when the wait ran out: a wait never passes unmet. */
async function until(read, check) {
  const value = await eventually(read, check);
  assert.ok(check(value), `still ${JSON.stringify(value)} after waiting for ${check}`);
  return value;
}

const realRows = (page) => page.locator('[data-commit-id]:not([data-commit-id="WIP_NODE"])');
const layoutStored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('ostrel-layout') ?? '{}').state ?? {});

/**
 * What is wrong with the view `testId` as drawn: outside the window, text cut off inside it, or
 * text of it that something else covers. With `scrollTo`, each line of it is first scrolled into
 * sight within the scrolled regions around it, as a person reading it would (the regions are put
 * back after); the view then need only fit the window across.
 */
async function viewProblems(page, testId, label, { scrollTo = false } = {}) {
  await settled(page);
  const view = page.getByTestId(testId);
  const problems = await view.evaluate(
    (element, { name, scrollTo }) => {
      const found = [];
      const inWindow = (box) => box.left >= -0.5 && box.top >= -0.5 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5;
      const moved = new Map();
      // Only regions a person can scroll: what hidden overflow cuts off stays cut off.
      const reveal = (node) => {
        for (let at = node.parentElement; at; at = at.parentElement) {
          if (!['auto', 'scroll'].includes(getComputedStyle(at).overflowY) || at.scrollHeight <= at.clientHeight) continue;
          const box = node.getBoundingClientRect();
          const clip = at.getBoundingClientRect();
          if (!moved.has(at)) moved.set(at, at.scrollTop);
          if (box.top < clip.top) at.scrollTop -= clip.top - box.top;
          else if (box.bottom > clip.bottom) at.scrollTop += Math.min(box.bottom - clip.bottom, box.top - clip.top);
        }
      };
      const box = element.getBoundingClientRect();
      if (scrollTo ? box.left < -0.5 || box.right > innerWidth + 0.5 : !inWindow(box)) found.push(`${name}: outside the window ${JSON.stringify(box)}`);
      for (const node of element.querySelectorAll('*')) {
        const text = [...node.childNodes].some((child) => child.nodeType === Node.TEXT_NODE && child.textContent.trim());
        if (!text) continue;
        if (scrollTo) reveal(node);
        const at = node.getBoundingClientRect();
        const said = `${name}: "${node.textContent.trim().slice(0, 40)}"`;
        if (at.width === 0) continue;
        if (!scrollTo && (at.top < box.top || at.bottom > box.bottom)) continue;
        if (scrollTo && !inWindow(at)) {
          found.push(`${said} is outside the window ${JSON.stringify(at)}`);
          continue;
        }
        const hit = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
        if (!element.contains(hit)) found.push(`${said} is covered by ${hit?.outerHTML.slice(0, 80)}`);
      }
      for (const [region, top] of moved) region.scrollTop = top;
      return found;
    },
    { name: label, scrollTo },
  );
  const seen = await page.evaluate(inspectView);
  for (const clipped of seen.clipped) if (clipped.startsWith(`${testId} >`)) problems.push(`${label}: clipped ${clipped}`);
  if (seen.pageScroll) problems.push(`${label}: the page scrolls sideways (${seen.pageScroll})`);
  return problems;
}

/**
 * A screenshot of the view `testId` as shown, and, when it or a region around it scrolls, a second
 * one (`-end`) with that region scrolled to its end; the region is put back after.
 */
async function shoot(page, testId, path) {
  await page.screenshot({ path: `${path}.png` });
  const view = page.getByTestId(testId);
  const scrolled = await view.evaluate((element) => {
    for (let at = element; at; at = at.parentElement) {
      if (!['auto', 'scroll'].includes(getComputedStyle(at).overflowY) || at.scrollHeight <= at.clientHeight) continue;
      at.dataset.shotTop = String(at.scrollTop);
      at.scrollTop = at.scrollHeight;
      return true;
    }
    return false;
  });
  if (!scrolled) return;
  await settled(page);
  await page.screenshot({ path: `${path}-end.png` });
  await page.evaluate(() => {
    for (const region of document.querySelectorAll('[data-shot-top]')) {
      region.scrollTop = Number(region.dataset.shotTop);
      delete region.dataset.shotTop;
    }
  });
}

describe('history panel views on the real core', { skip }, () => {
  useStack({ root: dist, shots }, started);

  it('the layout popover, the Alt shortcuts and the legend change and explain what the panel draws; sizes are stored', async () => {
    const repo = decoratedRepo('layout');
    const page = await openApp(repo);
    await realRows(page).first().waitFor();
    const panel = page.getByTestId('history-panel');
    assert.equal(await panel.getAttribute('data-orientation'), 'vertical');

    // The guide card: closed, then back from its button.
    await page.getByTestId('history-guide').waitFor();
    await page.getByTestId('history-guide-close').click();
    await page.getByTestId('history-guide-button').click();
    await page.getByTestId('history-guide').waitFor();

    // A preset turns the graph into the strip; Escape and a press outside close the popover.
    await page.getByTestId('history-layout-button').click();
    await page.getByTestId('layout-preset-time-strip').click();
    await until(
      () => panel.getAttribute('data-orientation'),
      (value) => value === 'horizontal',
    );
    await page.getByTestId('history-strip').waitFor();
    assert.equal((await layoutStored(page)).layoutPreset, 'time-strip');
    await page.getByTestId('layout-orientation').getByRole('button').first().click();
    await until(
      () => panel.getAttribute('data-orientation'),
      (value) => value === 'vertical',
    );
    await page.keyboard.press('Escape');
    await page.getByTestId('layout-controls').waitFor({ state: 'detached' });

    // The sidebar slider moves the side panel's edge and is still set after a reload.
    await page.getByTestId('history-layout-button').click();
    const sidePanel = page.getByTestId('side-panel');
    const before = (await sidePanel.boundingBox()).width;
    await page.getByTestId('layout-slider-sidebar').fill('400');
    await until(
      async () => (await sidePanel.boundingBox()).width,
      (width) => Math.abs(width - 400) <= 2,
    );
    assert.ok(Math.abs(before - 400) > 20, `the sidebar was ${before} px before`);
    // A width the list has room for beside the refs column and the summary's share (the graph
    // gives way in a narrower list).
    await page.getByTestId('layout-slider-graph').fill('120');
    await until(
      async () => (await page.getByTestId('history-graph-column').boundingBox()).width,
      (width) => Math.abs(width - 120) <= 2,
    );
    await page.mouse.click(5, 5);
    await page.getByTestId('layout-controls').waitFor({ state: 'detached' });
    // Kept in the layout's web storage, which the page reads at start.
    assert.equal((await layoutStored(page)).sidePanelWidth, 400);
    assert.equal((await layoutStored(page)).historyGraphWidth, 120);

    // Alt+3, Alt+2, Alt+1 and Alt+0 from the window; not while typing in the filter.
    await page.getByTestId('history-panel').focus();
    await page.keyboard.press('Alt+3');
    await until(
      () => panel.getAttribute('data-orientation'),
      (value) => value === 'horizontal',
    );
    await page.keyboard.press('Alt+2');
    await until(
      () => layoutStored(page),
      (state) => state.layoutPreset === 'dense-history' && state.historyDensity === 'compact',
    );
    assert.equal(await panel.getAttribute('data-orientation'), 'vertical');
    await page.getByTestId('history-filter').focus();
    await page.keyboard.press('Alt+3');
    assert.equal((await layoutStored(page)).layoutPreset, 'dense-history', 'Alt+3 while typing changes nothing');
    await page.getByTestId('history-panel').focus();
    await page.keyboard.press('Alt+1');
    await until(
      () => layoutStored(page),
      (state) => state.layoutPreset === 'classic' && state.sidePanelWidth === 300,
    );
    await page.getByTestId('history-layout-button').click();
    await page.getByTestId('layout-slider-inspector').fill('700');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Alt+0');
    await until(
      () => layoutStored(page),
      (state) => state.layoutPreset === 'classic' && state.inspectorWidth === 450 && state.layoutMode === 'default',
    );
    // The reset brings back the guided presentation's help: the history's guide, and the toolbar's
    // sync guide, which takes its own room so the panel's buttons below it stay in reach.
    assert.equal((await layoutStored(page)).historyPanelShowHelp, true);
    await page.getByTestId('history-guide').waitFor();
    await page.getByTestId('sync-guide-hide').waitFor();
    for (const button of ['history-legend-button', 'history-layout-button']) {
      const cover = await page.getByTestId(button).evaluate((element) => {
        const at = element.getBoundingClientRect();
        const hit = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
        return element.contains(hit) ? null : (hit?.outerHTML.slice(0, 80) ?? 'nothing');
      });
      assert.equal(cover, null, `${button} is covered by ${cover}`);
    }
    await page.screenshot({ path: `${shots}/sync-guide.png` });
    await page.getByTestId('sync-guide-hide').click();

    // The legend names every kind of badge the rows carry, with the rows' own colours.
    const kinds = await page
      .locator('[data-ref-kind]')
      .evaluateAll((badges) => [...new Set(badges.map((badge) => badge.getAttribute('data-ref-kind')))].sort());
    assert.deepEqual(
      kinds,
      ['head', 'local', 'remote', 'tag'].filter((kind) => kinds.includes(kind)),
    );
    assert.ok(kinds.includes('local') && kinds.includes('remote') && kinds.includes('tag'), `badges drawn: ${kinds}`);
    await page.getByTestId('history-legend-button').click();
    const legend = page.getByTestId('history-legend');
    const listed = await legend.locator('[data-legend]').evaluateAll((items) => items.map((item) => item.getAttribute('data-legend')));
    for (const kind of kinds) assert.ok(listed.includes(kind), `the legend explains ${kind}`);
    const colourOf = (locator) => locator.evaluate((element) => getComputedStyle(element).color);
    for (const kind of ['local', 'remote', 'tag']) {
      assert.equal(
        await colourOf(legend.locator(`[data-legend="${kind}"] > span`).first()),
        await colourOf(page.locator(`[data-ref-kind="${kind}"]`).first()),
        `${kind} colour`,
      );
    }
    assert.deepEqual(await legend.getByTestId('legend-layout-shortcuts').locator('kbd').allInnerTexts(), ['Alt+1', 'Alt+2', 'Alt+3', 'Alt+0']);
    // While the legend is open the history's own keys rest.
    const selected = await page.evaluate(() => document.querySelector('[data-history-selected="true"]')?.getAttribute('data-commit-id') ?? null);
    await page.getByTestId('history-panel').focus();
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.querySelector('[data-history-selected="true"]')?.getAttribute('data-commit-id') ?? null), selected);
    await page.mouse.click(5, 5);
    await legend.waitFor({ state: 'detached' });
  });

  it('the column menu switches columns; the selected-commit banner counts its place, the base distance and why it matches', async () => {
    const repo = decoratedRepo('columns');
    const page = await openApp(repo);
    await realRows(page).first().waitFor();
    await page.getByTestId('history-column-header').click({ button: 'right' });
    const menu = page.getByTestId('column-menu');
    await menu.waitFor();
    const panelBox = await page.getByTestId('history-panel').boundingBox();
    const menuBox = await menu.boundingBox();
    assert.ok(menuBox.x >= panelBox.x + 11.5 && menuBox.x + menuBox.width <= panelBox.x + panelBox.width - 11.5, 'the menu keeps 12 px from the panel');
    await page.getByTestId('time-minimap').waitFor();
    await menu.locator('[data-column="timeline"]').uncheck();
    await page.getByTestId('time-minimap').waitFor({ state: 'detached' });
    await menu.locator('[data-column="graph"]').uncheck();
    await page.getByTestId('history-graph-column').waitFor({ state: 'detached' });
    await menu.locator('[data-column="refs"]').uncheck();
    assert.equal(await page.locator('[data-ref-kind]').count(), 0);
    assert.deepEqual((await layoutStored(page)).historyVisibleColumns, {
      refs: false,
      graph: false,
      hash: true,
      author: true,
      date: true,
      safety: true,
      timeline: false,
    });
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await page.getByTestId('history-column-header').click({ button: 'right' });
    for (const column of ['timeline', 'graph', 'refs']) await menu.locator(`[data-column="${column}"]`).check();
    await page.getByTestId('history-graph-column').waitFor();
    await page.mouse.click(5, 5);

    // git's order: the 5th commit selected, the 9th the compare base: 4 commits newer.
    const ids = git(repo, ['log', '--all', '--format=%H']).split('\n');
    const row = (index) => page.locator(`[data-commit-id="${ids[index]}"] [data-testid="commit-summary"]`);
    await row(8).click();
    await page.keyboard.press('b');
    await row(4).click();
    const banner = page.getByTestId('selection-banner');
    await until(
      () => banner.getByTestId('selection-position').innerText(),
      (text) => text === `5 / ${ids.length}`,
    );
    await banner.getByText('4 commits newer than base', { exact: true }).waitFor();
    await banner.getByText(ids[4].slice(0, 7), { exact: true }).waitFor();
    // A filter on the tag's name: the tagged commit matches by its reference.
    await page.getByTestId('history-filter').fill('v1.0');
    const tagged = git(repo, ['rev-parse', 'v1.0^{commit}']);
    await until(
      () => page.evaluate(() => document.querySelector('[data-history-selected="true"]')?.getAttribute('data-commit-id')),
      (id) => id === tagged,
    );
    await banner.getByTestId('selection-matched-in').getByText('1 visible ref', { exact: true }).waitFor();
    await page.getByTestId('history-filter').fill('');
    await banner.getByRole('button', { name: 'Clear compare', exact: true }).click();
    await page.getByTestId('compare-banner').waitFor({ state: 'detached' });
    await banner.getByRole('button', { name: 'Latest', exact: true }).click();
    await until(
      () => banner.getByTestId('selection-position').innerText(),
      (text) => text.startsWith('1 / '),
    );
  });

  it("the minimap's controls show on hover and do what they say", async () => {
    const repo = decoratedRepo('minimap');
    mergeFeature(repo);
    const page = await openApp(repo);
    await realRows(page).first().waitFor();
    const minimap = page.getByTestId('time-minimap');
    await page.mouse.move(5, 5);
    const box = await minimap.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
    const controls = page.getByTestId('minimap-controls');
    await controls.waitFor();
    assert.equal(await controls.locator('p').first().innerText(), 'Minimap Controls');
    await controls.getByTestId('minimap-risk-legend').waitFor();
    assert.deepEqual(await controls.locator('[data-legend-tone]').evaluateAll((items) => items.map((item) => item.getAttribute('data-legend-tone'))), [
      'merge',
      'restore',
      'recovery',
    ]);
    // The merge's marker is drawn in the legend's merge colour.
    const mergeColour = await controls.locator('[data-legend-tone="merge"] span').evaluate((dot) => getComputedStyle(dot).backgroundColor);
    assert.equal(
      await minimap
        .locator('[data-marker-tone="merge"]')
        .first()
        .evaluate((dot) => getComputedStyle(dot).backgroundColor),
      mergeColour,
    );
    await page.screenshot({ path: `${shots}/minimap-controls.png` });

    const span = page.getByTestId('minimap-span');
    const full = await span.innerText();
    await page.getByRole('button', { name: 'Zoom in minimap', exact: true }).click();
    await page.getByRole('button', { name: 'Zoom in minimap', exact: true }).click();
    await until(
      () => span.innerText(),
      (text) => text !== full,
    );
    await page.getByRole('button', { name: 'Show full history range', exact: true }).click();
    await until(
      () => span.innerText(),
      (text) => text === full,
    );
    await page.mouse.move(5, 5);
    await controls.waitFor({ state: 'detached' });
    // Keyboard focus shows it too: Tab from the minimap's last button onto the strip. Focus that a
    // script or a click gives does not, so a clicked button leaves the controls to the pointer.
    await page.getByRole('button', { name: 'Show full history range', exact: true }).focus();
    await page.keyboard.press('Tab');
    assert.equal(await minimap.evaluate((element) => element === document.activeElement), true);
    await controls.waitFor();
    await page.keyboard.press('Shift+Tab');
    await controls.waitFor();
    await page.getByTestId('history-filter').focus();
    await controls.waitFor({ state: 'detached' });
  });

  it("a listing that fails shows the error in the page's language with a reload; a missing git shows how to install it", async () => {
    // Neither fault can be made to happen in the real core here: the page's bridge answers the
    // history listing with an error text of the core's form; everything else stays real.
    const repo = decoratedRepo('failing');
    const failing = await openApp(repo, { failHistory: 'NOT_FOUND: repository not found at /gone' });
    const failure = failing.getByTestId('history-error');
    await failure.waitFor();
    await failure.getByText('Error loading history', { exact: true }).waitFor();
    assert.equal(await failure.getByTestId('localized-error').getAttribute('data-error-code'), 'NOT_FOUND');
    assert.equal((await failure.getByTestId('localized-error').innerText()).trim(), 'repository not found at /gone');
    await failure.getByRole('button', { name: 'Reload Window', exact: true }).click();
    await failing.getByTestId('top-bar').waitFor();
    await stack.closePages();

    // Both views, whole in light, dark and Arabic at both window sizes.
    const problems = [];
    const failures = [
      ['history-error', 'NOT_FOUND: repository not found at /gone'],
      ['git-missing', 'failed to run git log: No such file or directory'],
    ];
    for (const viewport of SIZES) {
      for (const look of LOOKS) {
        for (const [view, text] of failures) {
          const name = `${look.name}-${viewport.width}x${viewport.height}-${view}`;
          const page = await openApp(repo, { viewport, colorScheme: look.colorScheme, locale: look.locale, failHistory: text });
          const shown = page.getByTestId(view);
          await shown.waitFor();
          if (view === 'git-missing') {
            for (const command of ['winget install git.git', 'xcode-select --install', 'brew install git', 'sudo apt install git', 'sudo dnf install git'])
              await shown.getByText(command, { exact: true }).waitFor();
          }
          problems.push(...(await viewProblems(page, view, name, { scrollTo: true })));
          await shoot(page, view, `${shots}/${name}`);
          await stack.closePages();
        }
      }
    }
    assert.deepEqual(problems, []);
  });

  it('with the inspector open, each column label stands over its column and the inspector keeps to its dock, in English, Arabic and German', async () => {
    const repo = decoratedRepo('columns');
    // A pull request's merge ref, as a fetch of every pull request leaves it, on the commit shown.
    git(repo, ['update-ref', 'refs/remotes/origin/pr/2329/merge', 'HEAD~2']);
    const problems = [];
    for (const viewport of SIZES) {
      for (const locale of ['en', 'ar', 'de']) {
        const name = `columns-${locale}-${viewport.width}x${viewport.height}`;
        const page = await openApp(repo, { viewport, locale });
        await realRows(page).nth(2).locator('[data-testid="commit-summary"]').click();
        await page.getByTestId('commit-message').waitFor();
        await settled(page);
        await page.screenshot({ path: `${shots}/${name}.png` });
        const seen = await page.evaluate(measureColumns);
        for (const [column, header, body] of seen.pairs) {
          if (header && (!body || header[0] < body[0] - 1 || header[1] > body[1] + 1)) problems.push(`${name}: "${column}" header at ${header} over ${body}`);
        }
        if (seen.labels.includes('hash')) problems.push(`${name}: a hash label over no hash column`);
        // The inspector's text stays inside its dock, clear of the folded commit panel beside it.
        for (const element of await page.evaluate(pastEdges, '[data-testid="inspector-dock"]')) problems.push(`${name}: past the dock: ${element}`);
        const dock = await page.getByTestId('inspector-dock').boundingBox();
        const folded = await page.getByTestId('commit-panel-dock').boundingBox();
        if (dock.x < folded.x + folded.width - 0.5 && folded.x < dock.x + dock.width - 0.5) problems.push(`${name}: the inspector dock under the commit panel`);
        const view = await page.evaluate(inspectView);
        for (const element of view.clipped) problems.push(`${name}: clipped ${element}`);
        await stack.closePages();
      }
    }
    assert.deepEqual(problems, []);
  });

  it('each view reads whole in light, dark and Arabic at 1440 and 1024 pixels', async () => {
    const repo = decoratedRepo('looks');
    mergeFeature(repo);
    const problems = [];
    for (const viewport of SIZES) {
      for (const look of LOOKS) {
        const name = `${look.name}-${viewport.width}x${viewport.height}`;
        const page = await openApp(repo, { viewport, colorScheme: look.colorScheme, locale: look.locale });
        await realRows(page).first().waitFor();
        await realRows(page).nth(2).locator('[data-testid="commit-summary"]').click();
        await page.getByTestId('selection-banner').waitFor();
        // The page brings the banner of a new selection into view itself; the guide above it may
        // then want scrolling to.
        problems.push(...(await viewProblems(page, 'selection-banner', `${name} selection`)));
        await page.screenshot({ path: `${shots}/${name}-panel.png` });
        problems.push(...(await viewProblems(page, 'history-guide', `${name} guide`, { scrollTo: true })));
        await page.getByTestId('history-guide').evaluate((element) => element.scrollIntoView({ block: 'nearest' }));
        await page.screenshot({ path: `${shots}/${name}-guide.png` });
        for (const [button, view] of [
          ['history-layout-button', 'layout-controls'],
          ['history-legend-button', 'history-legend'],
        ]) {
          await page.getByTestId(button).click();
          await page.getByTestId(view).waitFor();
          problems.push(...(await viewProblems(page, view, `${name} ${view}`, { scrollTo: true })));
          await shoot(page, view, `${shots}/${name}-${view}`);
          await page.keyboard.press('Escape');
          await page.getByTestId(view).waitFor({ state: 'detached' });
        }
        const header = await page.getByTestId('history-column-header').boundingBox();
        await page.mouse.click(header.x + header.width - 20, header.y + header.height / 2, { button: 'right' });
        await page.getByTestId('column-menu').waitFor();
        problems.push(...(await viewProblems(page, 'column-menu', `${name} column-menu`, { scrollTo: true })));
        await shoot(page, 'column-menu', `${shots}/${name}-column-menu`);
        await page.keyboard.press('Escape');
        await page.getByTestId('time-minimap').hover();
        await page.getByTestId('minimap-controls').waitFor();
        problems.push(...(await viewProblems(page, 'minimap-controls', `${name} minimap-controls`, { scrollTo: true })));
        await page.screenshot({ path: `${shots}/${name}-minimap-controls.png` });
        await stack.closePages();
      }
    }
    assert.deepEqual(problems, []);
  });
});
