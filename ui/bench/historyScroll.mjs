// History scroll on a large history, run by hand (the real core; OSTREL_APP_HARNESS or the built
// tree, as for the end-to-end browser tests): `node bench/historyScroll.mjs`.
// 100,000 generated commits with merges on 200 branches and 1,000 tags (fast-import), loaded through
// the real stack as far as it goes: one subscription of limit 100,000 gives the first 1,000 (the
// core's most for one call), and the rest are git's own rows of the same log (checked equal to the
// core's where both have them), which spares the benchmark a hundred page calls before it starts.
// One Chromium, one scripted wheel sequence
// (steady, then a flick) over the history panel (graph, badges, all columns, cyber, gravity on) and
// over a plain virtual list of the same rows (summary only, same row height and overscan). Frame
// times are the intervals between the page's drawn frames in the browser's trace, and the main
// thread's busy time per frame; targets: median at most 1.25x, 95th percentile at most 1.5x the
// plain list's. Also prints the rows in the page while scrolling.
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { historyImportStream } from './historyFixture.mjs';
import { openRepo, startStack } from '../tests/browser/relayPage.mjs';

const COMMITS = Number(process.env.BENCH_COMMITS ?? 100_000);
const BRANCHES = 200;
const TAGS = 1_000;
const ui = fileURLToPath(new URL('..', import.meta.url));

const built = spawnSync(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--config', 'tests/browser/harness/vite.config.ts'], { cwd: ui, stdio: 'inherit' });
if (built.status !== 0) process.exit(built.status ?? 1);

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

/** Drawn-frame intervals and main-thread busy time per frame of the page's renderer, from a trace. */
function framesOf(trace) {
  const events = JSON.parse(trace.toString()).traceEvents ?? [];
  const rendererPid = events.find((event) => event.name === 'TracingStartedInBrowser')?.args?.data?.frames?.[0]?.processId;
  const mainTid = events.find((event) => event.name === 'thread_name' && event.pid === rendererPid && event.args?.name === 'CrRendererMain')?.tid;
  const draws = events.filter((event) => event.name === 'DrawFrame' && event.pid === rendererPid).map((event) => event.ts).sort((a, b) => a - b);
  const intervals = [];
  for (let i = 1; i < draws.length; i++) intervals.push((draws[i] - draws[i - 1]) / 1000);
  // Busy time: the main thread's top-level tasks, summed between successive main-thread frames.
  const starts = events.filter((event) => event.name === 'BeginMainThreadFrame' && event.pid === rendererPid).map((event) => event.ts).sort((a, b) => a - b);
  const tasks = events.filter((event) => event.name === 'RunTask' && event.ph === 'X' && event.pid === rendererPid && event.tid === mainTid);
  const busy = new Array(Math.max(0, starts.length - 1)).fill(0);
  for (const task of tasks) {
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (starts[mid] <= task.ts) low = mid;
      else high = mid - 1;
    }
    if (low < busy.length && task.ts >= starts[0]) busy[low] += task.dur / 1000;
  }
  // Where the main thread's time went, by trace event, for a closer look (BENCH_VERBOSE).
  const byName = new Map();
  for (const event of events) {
    if (event.pid !== rendererPid || event.tid !== mainTid || event.ph !== 'X' || event.name === 'RunTask') continue;
    byName.set(event.name, (byName.get(event.name) ?? 0) + event.dur / 1000);
  }
  const breakdown = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 12).map(([name, ms]) => `${name} ${ms.toFixed(0)}`);
  return { intervals, busy, breakdown };
}

let gitRows = [];

/** All commits as the history store keeps them, from git's log of all references. */
function readGitRows(relay, repo) {
  const log = relay.git(repo, ['log', '--all', '--decorate=full', `-n${COMMITS}`, '--format=%H%x00%P%x00%an%x00%at%x00%s%x00%D']);
  return log
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [id, parents, author, time, summary, decorations] = line.split('\0');
      const refs = decorations
        ? decorations.split(', ').flatMap((item) => (item.startsWith('HEAD -> ') ? [item.slice(8)] : item === 'HEAD' ? [] : [item.replace(/^tag: /, '')]))
        : [];
      return { id, summary, refs, parents: parents ? parents.split(' ') : [], isMerge: parents.includes(' '), timestamp: Number(time) * 1000, isWip: false, isAiAuthored: false, author };
    });
}

async function measure(stack, repo, panel) {
  const page = await stack.openStores();
  page.on('crash', () => console.log('the page crashed'));
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.goto(`${page.url()}&panel=${panel}`);
  await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
  await page.evaluate(() => {
    const layout = window.stores.layout.getState();
    layout.actions.setGraphStyle('cyber');
    layout.actions.setEnableGravity(true);
    for (const column of ['refs', 'graph', 'hash', 'author', 'date', 'safety', 'timeline']) layout.actions.setHistoryColumnVisible(column, true);
  });
  const repoId = await openRepo(page, repo);
  const loadStart = Date.now();
  await page.evaluate(([id, limit]) => window.stores.history.getState().subscribe(id, 'ALL', null, limit), [repoId, COMMITS]);
  await page.waitForFunction(() => window.stores.history.getState().entries.filter((entry) => !entry.isWip).length >= 1000, null, { timeout: 300_000 });
  const fromCore = await page.evaluate(() => window.stores.history.getState().entries.filter((entry) => !entry.isWip));
  const loadMs = Date.now() - loadStart;
  // The rest as git lists it, after checking that git's rows are the core's where both have them.
  const same = (a, b) => JSON.stringify([a.id, a.parents, [...a.refs].sort(), a.author, a.summary, a.timestamp]) === JSON.stringify([b.id, b.parents, [...b.refs].sort(), b.author, b.summary, b.timestamp]);
  const differing = fromCore.filter((entry, row) => !same(entry, gitRows[row]));
  if (differing.length > 0) throw new Error(`git's rows differ from the core's: ${JSON.stringify([differing[0], gitRows[fromCore.indexOf(differing[0])]])}`);
  await page.evaluate((rest) => {
    const history = window.stores.history;
    history.setState({ entries: [...history.getState().entries, ...rest], hasMore: false });
  }, gitRows.slice(fromCore.length));
  await page.waitForFunction((count) => window.stores.history.getState().entries.filter((entry) => !entry.isWip).length >= count, COMMITS);
  const list = page.locator(panel === 'history' ? '[data-testid="history-list"]' : '[data-testid="plain-history-list"]');
  await list.waitFor();
  const box = await list.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForTimeout(1000);
  // The rows in the page, sampled every frame while the wheel runs.
  await page.evaluate(() => {
    window.__rowSamples = [];
    const sample = () => {
      window.__rowSamples.push(document.querySelectorAll('[data-commit-id]').length);
      if (window.__sampling) requestAnimationFrame(sample);
    };
    window.__sampling = true;
    requestAnimationFrame(sample);
  });
  const browser = page.context().browser();
  await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame', 'toplevel'] });
  for (let step = 0; step < 150; step++) {
    await page.mouse.wheel(0, 100);
    await page.waitForTimeout(16);
  }
  for (let step = 0; step < 20; step++) await page.mouse.wheel(0, 2000);
  await page.waitForTimeout(1500);
  const trace = await browser.stopTracing();
  const rows = await page.evaluate(() => {
    window.__sampling = false;
    return window.__rowSamples;
  });
  const scrolled = await list.evaluate((element) => element.scrollTop);
  await stack.closePages();
  return { loadMs, scrolled, rows, ...framesOf(trace) };
}

const stack = await startStack();
try {
  const repo = stack.relay.tempDir('scroll-bench');
  stack.relay.git(repo, ['init', '-q']);
  stack.relay.git(repo, ['fast-import', '--quiet', `--active-branches=${BRANCHES + 1}`], { input: historyImportStream({ commits: COMMITS, branches: BRANCHES, tags: TAGS }) });
  stack.relay.git(repo, ['symbolic-ref', 'HEAD', 'refs/heads/b0']);
  stack.relay.git(repo, ['reset', '-q']);
  gitRows = readGitRows(stack.relay, repo);
  const results = {};
  for (const panel of ['plain-history', 'history']) results[panel] = await measure(stack, repo, panel);
  const line = (name, values) => `${name.padEnd(34)} median ${quantile(values, 0.5).toFixed(2).padStart(7)} ms   p95 ${quantile(values, 0.95).toFixed(2).padStart(7)} ms   frames ${values.length}`;
  for (const [panel, result] of Object.entries(results)) {
    console.log(`${panel}: loaded ${COMMITS} commits in ${result.loadMs} ms, scrolled to ${result.scrolled} px`);
    console.log(line('  drawn frame interval', result.intervals));
    console.log(line('  main thread busy per frame', result.busy));
    if (process.env.BENCH_VERBOSE) console.log(`  main thread, ms: ${result.breakdown.join(', ')}`);
    console.log(`  rows in the page while scrolling: median ${quantile(result.rows, 0.5)}, max ${Math.max(...result.rows)}`);
  }
  const ratio = (key, q) => quantile(results.history[key], q) / quantile(results['plain-history'][key], q);
  for (const key of ['intervals', 'busy']) {
    console.log(`${key === 'intervals' ? 'frame interval' : 'busy per frame'}: median ${ratio(key, 0.5).toFixed(2)}x (target <= 1.25x), p95 ${ratio(key, 0.95).toFixed(2)}x (target <= 1.5x)`);
  }
} finally {
  await stack.close();
}
