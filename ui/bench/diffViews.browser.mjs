// Diff panel, commit panel and three-way lens costs in headless Chromium, each against a plain list
// of the same rows on the same page and run. Run by hand from ui/:
//   taskset -c 2-7 node bench/diffViews.browser.mjs
// It builds bench/browser into build/bench, then measures, with frames not held to the display rate
// so a frame takes as long as its work:
// - diff panel with line actions, a 20,000-line file with 2,000 hunks: click to painted lines
//   (target at most 2x the plain list) and the p95 frame time while scrolling (at most 1.5x);
//   `git diff` on the same file is timed alongside;
// - commit panel, 50,000 status entries: first paint and the update after "Stage All" (at most 1x);
// - lens, sides of 10,000 lines: first paint and the p95 frame time while the panes scroll linked
//   (both at most 1.5x).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startPageServer } from '../tests/browser/server.mjs';

const ui = fileURLToPath(new URL('..', import.meta.url));
const shots = join(ui, 'build/screenshots/bench');
mkdirSync(shots, { recursive: true });
const SAMPLES = Number(process.env.BENCH_SAMPLES ?? 5);
const FRAMES = 240;

const build = spawnSync(process.execPath, ['node_modules/vite/bin/vite.js', 'build', '--config', 'bench/browser/vite.config.ts'], {
  cwd: ui,
  stdio: 'inherit',
});
if (build.status !== 0) process.exit(build.status ?? 1);

// ---- The file: 20,000 lines, every tenth changed, so git cuts 2,000 hunks ----
const LINES = 20_000;
const dir = mkdtempSync(join(tmpdir(), 'ostrel-viewbench-'));
const git = (args) => execFileSync('git', args, { cwd: dir, maxBuffer: 1 << 28 }).toString();
git(['init', '-q']);
writeFileSync(join(dir, 'big.txt'), Array.from({ length: LINES }, (_, index) => `line ${index + 1} of the original text`).join('\n') + '\n');
git(['add', 'big.txt']);
git(['-c', 'user.name=B', '-c', 'user.email=b@example.com', 'commit', '-qm', 'base']);
writeFileSync(
  join(dir, 'big.txt'),
  Array.from({ length: LINES }, (_, index) => (index % 10 === 5 ? `line ${index + 1} of the edited text` : `line ${index + 1} of the original text`)).join(
    '\n',
  ) + '\n',
);

const gitTimes = [];
let patch = '';
for (let run = 0; run < SAMPLES; run++) {
  const started = process.hrtime.bigint();
  patch = git(['diff', '-U3', '--no-indent-heuristic', '--no-color', '--', 'big.txt']);
  gitTimes.push(Number(process.hrtime.bigint() - started) / 1e6);
}
rmSync(dir, { recursive: true, force: true });

/** git's hunks in the application's wire shape: runs of equal kind become one operation. */
function hunksOf(text) {
  const hunks = [];
  let hunk = null;
  for (const line of text.split('\n')) {
    const header = /^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@/.exec(line);
    if (header) {
      hunk = { old_start: +header[1], old_lines: +(header[2] ?? 1), new_start: +header[3], new_lines: +(header[4] ?? 1), ops: [] };
      hunks.push(hunk);
      continue;
    }
    if (!hunk || !/^[ +-]/.test(line)) continue;
    const kind = line[0] === '+' ? 2 : line[0] === '-' ? 3 : 1;
    const last = hunk.ops[hunk.ops.length - 1];
    if (last && last.kind === kind) last.value += `\n${line.slice(1)}`;
    else hunk.ops.push({ kind, value: line.slice(1) });
  }
  return hunks;
}
const hunks = hunksOf(patch);
if (hunks.length !== 2_000) throw new Error(`expected 2,000 hunks, git cut ${hunks.length}`);

// ---- The page ----
const server = await startPageServer(join(ui, 'build/bench'));
const browser = await chromium.launch({
  executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-gpu-vsync', '--disable-frame-rate-limit', '--disable-background-networking'],
});
const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
const errors = [];
page.on('pageerror', (error) => errors.push(String(error)));
await page.goto(`${server.origin}/`);
await page.waitForFunction(() => document.body.dataset.benchReady === 'true');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const p95 = (values) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * 0.95))];
const results = [];
function report(view, measure, ours, plain, target) {
  const ratio = ours / plain;
  results.push({
    view,
    measure,
    ours: ours.toFixed(1),
    plain: plain.toFixed(1),
    ratio: ratio.toFixed(2),
    target: `<= ${target}`,
    met: ratio <= target ? 'yes' : 'NO',
  });
}

/** Alternates the two kinds so that drift in the machine's load hits both alike. */
async function paired(run) {
  const ours = [];
  const plain = [];
  for (let sample = 0; sample < SAMPLES; sample++) {
    plain.push(await run('plain'));
    ours.push(await run('ours'));
  }
  return { ours, plain };
}

const only = process.env.BENCH_ONLY;
// Diff panel.
if (!only || only === 'diff') {
  await page.evaluate((value) => window.bench.setDiff(value), hunks);
  await page.evaluate(() => window.bench.diffClick('panel'));
  if (!(await page.evaluate(() => window.bench.diffReachesEnd()))) throw new Error('the diff panel does not reach its last hunk');
  await page.evaluate(() => (document.querySelector('[data-testid="diff-scroll"]').scrollTop = 180_000));
  await page.waitForTimeout(100);
  await page.screenshot({ path: join(shots, 'diff-panel-middle.png') });
  const diffClick = await paired((kind) => page.evaluate((which) => window.bench.diffClick(which), kind === 'ours' ? 'panel' : 'plain'));
  report('diff panel (2,000 hunks)', 'click to painted lines, ms (median)', median(diffClick.ours), median(diffClick.plain), 2);
  const diffScroll = await paired(async (kind) => {
    await page.evaluate((which) => window.bench.diffClick(which), kind === 'ours' ? 'panel' : 'plain');
    const scroller = kind === 'ours' ? '[data-testid="diff-scroll"]' : '[data-scroller]';
    return p95(await page.evaluate(([selector, frames]) => window.bench.scrollMounted(selector, frames, 97), [scroller, FRAMES]));
  });
  report('diff panel (2,000 hunks)', 'p95 scroll frame, ms (median of runs)', median(diffScroll.ours), median(diffScroll.plain), 1.5);
}
// Commit panel.
if (!only || only === 'commit') {
  await page.evaluate(() => window.bench.setStatus(50_000));
  const commitPaint = await paired((kind) => page.evaluate((which) => window.bench.commitFirstPaint(which), kind === 'ours' ? 'panel' : 'plain'));
  report('commit panel (50,000 entries)', 'first paint, ms (median)', median(commitPaint.ours), median(commitPaint.plain), 1);
  const stageAll = await paired(async (kind) => {
    if (kind === 'ours') {
      await page.evaluate(() => window.bench.setStatus(50_000));
      await page.evaluate(() => window.bench.commitFirstPaint('panel'));
    }
    return page.evaluate((which) => window.bench.stageAll(which), kind === 'ours' ? 'panel' : 'plain');
  });
  report('commit panel (50,000 entries)', 'update after "Stage All", ms (median)', median(stageAll.ours), median(stageAll.plain), 1);
}
// Lens.
if (!only || only === 'lens') {
  await page.evaluate(() => window.bench.setLens(10_000));
  const lensPaint = await paired((kind) => page.evaluate((which) => window.bench.lensFirstPaint(which), kind === 'ours' ? 'lens' : 'plain'));
  await page.evaluate(() => (document.querySelector('[data-testid="lens-scroll-center"]').scrollTop = 99_000));
  await page.waitForTimeout(100);
  await page.screenshot({ path: join(shots, 'lens-middle.png') });
  report('lens (sides of 10,000 lines)', 'first paint, ms (median)', median(lensPaint.ours), median(lensPaint.plain), 1.5);
  const lensScroll = await paired(async (kind) => {
    const which = kind === 'ours' ? 'lens' : 'plain';
    await page.evaluate((value) => window.bench.lensFirstPaint(value), which);
    return p95(await page.evaluate(([value, frames]) => window.bench.lensScroll(value, frames, 97), [which, FRAMES]));
  });
  report('lens (sides of 10,000 lines)', 'p95 linked-scroll frame, ms (median of runs)', median(lensScroll.ours), median(lensScroll.plain), 1.5);
}
await browser.close();
await server.close();
if (errors.length > 0) throw new Error(`page errors: ${errors.join('; ')}`);

console.table(results);
console.log(
  `git diff -U3 on the same file (${LINES.toLocaleString('en')} lines, ${hunks.length.toLocaleString('en')} hunks): ${median(gitTimes).toFixed(1)} ms (median of ${SAMPLES})`,
);
