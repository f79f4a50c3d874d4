// History scroll through a whole large history, run by hand (the real core; OSTREL_APP_HARNESS or
// the built tree, as for the end-to-end browser tests): `node bench/historyScroll.mjs`.
// 100,000 generated commits with merges on 200 branches and 1,000 tags, written by one fast-import.
// The page opens the repository as a user does (its first page from the core's subscription) and
// the wheel then runs from the first row to the root commit, so every further page comes from the
// core through the relay while the list scrolls. Measured in headless Chromium at 1440×900, over
// the history panel (graph, badges, all columns, cyber, gravity on) and over a plain virtual list of
// the same rows that pages the same way (summary only, same row height and overscan):
//   - frame times: the intervals between the page's animation frames while the wheel runs, as the
//     share over 16.7 ms (one frame at 60 Hz) and over 50 ms; target: at most 2 % over 16.7 ms;
//   - the time the list sat at the end of its loaded rows waiting for the next page.
// BENCH_COMMITS (default 100000) sizes the history, BENCH_WHEEL_PX (default 600) the wheel step,
// BENCH_PANELS (default "plain-history,history") picks the lists. BENCH_PROFILE=<folder> writes a
// CPU profile of each run there (<panel>.cpuprofile, for the browser's performance tools) and
// prints the functions with the most self time (the page is then built unminified);
// BENCH_TRACE=<folder> records the browser's performance trace while the wheel runs, writes it
// there (<panel>.trace.json) and prints where the page's main thread spent its time (for a short
// history: the trace of a whole one is large).
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { historyImportStream } from '../tests/browser/largeHistory.mjs';
import { openRepo, startStack } from '../tests/browser/relayPage.mjs';

const COMMITS = Number(process.env.BENCH_COMMITS ?? 100_000);
const WHEEL_PX = Number(process.env.BENCH_WHEEL_PX ?? 600);
const PANELS = (process.env.BENCH_PANELS ?? 'plain-history,history').split(',').filter(Boolean);
const PROFILE_DIR = process.env.BENCH_PROFILE ?? '';
const TRACE_DIR = process.env.BENCH_TRACE ?? '';
const BRANCHES = 200;
const TAGS = 1_000;
// A frame on time at 60 Hz comes 16.7 ms after the one before, give or take the timer's 0.1 ms
// steps; a late one at least a whole frame later. Over 17.5 ms is therefore "over 16.7 ms".
const LATE_MS = 17.5;
// A whole history at the wheel's pace takes minutes; a run that stops moving ends the benchmark.
const RUN_LIMIT_MS = 30 * 60_000;
const ui = fileURLToPath(new URL('..', import.meta.url));

// A profiled run keeps the page's function names.
const minify = PROFILE_DIR ? ['--minify', 'false'] : [];
const built = spawnSync(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--config', 'tests/browser/harness/vite.config.ts', ...minify], {
  cwd: ui,
  encoding: 'utf8',
});
if (built.status !== 0) {
  process.stderr.write(`${built.stdout}${built.stderr}`);
  process.exit(built.status ?? 1);
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const share = (values, over) => (values.length === 0 ? NaN : (100 * values.filter((value) => value > over).length) / values.length);

/** The page's main-thread time by trace event (each event's own time, less the events inside it). */
function mainThreadTime(trace, count = 15) {
  const events = JSON.parse(trace.toString()).traceEvents ?? [];
  const rendererPid = events.find((event) => event.name === 'TracingStartedInBrowser')?.args?.data?.frames?.[0]?.processId;
  const mainTid = events.find((event) => event.name === 'thread_name' && event.pid === rendererPid && event.args?.name === 'CrRendererMain')?.tid;
  const spans = events
    .filter((event) => event.pid === rendererPid && event.tid === mainTid && event.ph === 'X' && event.dur > 0)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const own = new Map();
  const open = [];
  const close = (span) => own.set(span.name, (own.get(span.name) ?? 0) + span.self / 1000);
  for (const span of spans) {
    while (open.length > 0 && open.at(-1).ts + open.at(-1).dur <= span.ts) close(open.pop());
    if (open.length > 0) open.at(-1).self -= span.dur;
    open.push({ name: span.name, ts: span.ts, dur: span.dur, self: span.dur });
  }
  open.forEach(close);
  return [...own]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([name, ms]) => `${ms.toFixed(0).padStart(7)} ms  ${name}`);
}

/** The functions with the most self time in a CPU profile, as "name (file:line) ms". */
function hottest(profile, count = 15) {
  const byNode = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map();
  const deltas = profile.timeDeltas ?? [];
  profile.samples.forEach((id, index) => {
    const frame = byNode.get(id).callFrame;
    const key = `${frame.functionName || '(anonymous)'} (${frame.url.split('/').pop()}:${frame.lineNumber + 1})`;
    self.set(key, (self.get(key) ?? 0) + (deltas[index + 1] ?? 0) / 1000);
  });
  return [...self]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([key, ms]) => `${ms.toFixed(0).padStart(7)} ms  ${key}`);
}

async function measure(stack, repo, panel, rootId) {
  const page = await stack.openStores();
  page.on('crash', () => console.log('the page crashed'));
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${page.url()}&panel=${panel}`);
  await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
  await page.evaluate(() => {
    const layout = window.stores.layout.getState();
    layout.actions.setGraphStyle('cyber');
    layout.actions.setEnableGravity(true);
    for (const column of ['refs', 'graph', 'hash', 'author', 'date', 'safety', 'timeline']) layout.actions.setHistoryColumnVisible(column, true);
  });
  const loadStart = Date.now();
  // Opening the repository subscribes to its history, as the window does.
  await openRepo(page, repo);
  await page.waitForFunction(
    () => {
      const history = window.stores.history.getState();
      return !history.loading && history.entries.some((entry) => !entry.isWip);
    },
    null,
    { timeout: 300_000 },
  );
  const firstPageMs = Date.now() - loadStart;
  const list = page.locator(panel === 'history' ? '[data-testid="history-list"]' : '[data-testid="plain-history-list"]');
  await list.waitFor();
  const box = await list.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForTimeout(1000);
  // Every animation frame's time, and ten times a second whether the list waits at its end.
  await list.evaluate((element) => {
    const record = { frames: [], samples: 0, waiting: 0 };
    window.__scrollRecord = record;
    const frame = (time) => {
      record.frames.push(time);
      if (window.__recording) requestAnimationFrame(frame);
    };
    window.__recording = true;
    requestAnimationFrame(frame);
    record.timer = setInterval(() => {
      record.samples += 1;
      const atEnd = element.scrollTop + element.clientHeight >= element.scrollHeight - 2;
      if (atEnd && window.stores.history.getState().hasMore) record.waiting += 1;
    }, 100);
  });
  const cdp = PROFILE_DIR ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
    await cdp.send('Profiler.start');
  }
  const browser = page.context().browser();
  if (TRACE_DIR) await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'blink', 'cc'] });
  const scrollStart = Date.now();
  let status;
  for (let step = 0; ; step += 1) {
    await page.mouse.wheel(0, WHEEL_PX);
    await page.waitForTimeout(16);
    if (step % 10 !== 0) continue;
    status = await list.evaluate((element, root) => {
      const history = window.stores.history.getState();
      return {
        bottom: element.scrollTop + element.clientHeight >= element.scrollHeight - 2,
        ended: !history.hasMore && !history.loadingMore && !history.loading,
        rootShown: !!element.querySelector(`[data-commit-id="${root}"]`),
        rows: history.entries.length,
        error: history.error,
      };
    }, rootId);
    if (status.error) throw new Error(`the history failed while scrolling: ${status.error}`);
    if (status.bottom && status.ended && status.rootShown) break;
    if (Date.now() - scrollStart > RUN_LIMIT_MS) throw new Error(`the list did not reach the root commit in time: ${JSON.stringify(status)}`);
  }
  const scrollMs = Date.now() - scrollStart;
  const profile = cdp ? (await cdp.send('Profiler.stop')).profile : null;
  const trace = TRACE_DIR ? await browser.stopTracing() : null;
  const record = await page.evaluate(() => {
    window.__recording = false;
    const { frames, samples, waiting, timer } = window.__scrollRecord;
    clearInterval(timer);
    return { frames, samples, waiting };
  });
  const scrolled = await list.evaluate((element) => element.scrollTop);
  await stack.closePages();
  const intervals = [];
  for (let index = 1; index < record.frames.length; index += 1) intervals.push(record.frames[index] - record.frames[index - 1]);
  return { firstPageMs, scrollMs, scrolled, rows: status.rows, intervals, waitingShare: (100 * record.waiting) / Math.max(1, record.samples), profile, trace };
}

const stack = await startStack();
try {
  const repo = stack.relay.tempDir('scroll-bench');
  stack.relay.git(repo, ['init', '-q']);
  stack.relay.git(repo, ['fast-import', '--quiet', `--active-branches=${BRANCHES + 1}`], {
    input: historyImportStream({ commits: COMMITS, branches: BRANCHES, tags: TAGS }),
  });
  stack.relay.git(repo, ['symbolic-ref', 'HEAD', 'refs/heads/b0']);
  stack.relay.git(repo, ['reset', '-q']);
  const rootId = stack.relay.git(repo, ['rev-list', '--max-parents=0', '--all']).trim().split('\n')[0];
  for (const folder of [PROFILE_DIR, TRACE_DIR]) if (folder) mkdirSync(folder, { recursive: true });
  console.log(`${COMMITS} commits, wheel steps of ${WHEEL_PX} px, 1440×900`);
  for (const panel of PANELS) {
    const result = await measure(stack, repo, panel, rootId);
    const { intervals } = result;
    console.log(
      `${panel}: first page in ${result.firstPageMs} ms; ${result.rows} rows scrolled through (${result.scrolled} px) in ${(result.scrollMs / 1000).toFixed(1)} s`,
    );
    console.log(
      `  frames ${intervals.length}: over 16.7 ms ${share(intervals, LATE_MS).toFixed(2)} %, over 50 ms ${share(intervals, 50).toFixed(2)} % (target: at most 2 % over 16.7 ms)`,
    );
    const histogram = [8, 16, 17.5, 25, 34, 50, 100, Infinity].map(
      (top, index, tops) =>
        `${index === 0 ? 0 : tops[index - 1]}-${top}: ${intervals.filter((value) => value > (index === 0 ? -1 : tops[index - 1]) && value <= top).length}`,
    );
    if (process.env.BENCH_VERBOSE) console.log(`  frame intervals, ms: ${histogram.join(', ')}`);
    console.log(
      `  frame interval median ${quantile(intervals, 0.5).toFixed(2)} ms, p95 ${quantile(intervals, 0.95).toFixed(2)} ms, p99 ${quantile(intervals, 0.99).toFixed(2)} ms, max ${Math.max(...intervals).toFixed(1)} ms`,
    );
    console.log(`  waiting at the end of the loaded rows: ${result.waitingShare.toFixed(1)} % of the time`);
    if (result.trace) writeFileSync(join(TRACE_DIR, `${panel}.trace.json`), result.trace);
    if (result.trace) console.log(`  main thread:\n    ${mainThreadTime(result.trace).join('\n    ')}`);
    if (result.profile) {
      writeFileSync(join(PROFILE_DIR, `${panel}.cpuprofile`), JSON.stringify(result.profile));
      console.log(`  most self time:\n    ${hottest(result.profile).join('\n    ')}`);
    }
  }
} finally {
  await stack.close();
}
