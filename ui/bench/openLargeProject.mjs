// Opening a large project, run by hand on the built tree (ui/dist and the real core, as for the
// end-to-end browser tests): `taskset -c 0,1 node ui/bench/openLargeProject.mjs`.
// The project: 160,000 commits written by one fast-import, 52,000 references of which 50,000 are
// pull-request branches under refs/remotes/origin/pr/. It is measured twice, first with those
// references loose, as a fetch leaves them, then after `git pack-refs --all`; each time on a fresh
// core (new gateway and backends) and a new browser page, in headless Chromium at 1440×900:
//   - from the picker's submit to the first history rows drawn, and to the sidebar's branch list
//     drawn (a local and a remote row on screen);
//   - from the last keystroke of a pull request's name to its row drawn as the answer, in the
//     sidebar's filter and in the branch picker (keystrokeMatch.mjs: the row in that list, which
//     shows only matches of the whole name; the same reference's badge in the history rows, drawn
//     from the start, is no answer);
// beside git's own `git log -100` and `git for-each-ref` on the same repository.
// BENCH_DIR keeps the repository between runs (made anew when missing); BENCH_REFS picks one state; BENCH_COMMITS and
// BENCH_PULLS size it; BENCH_PAGE names another built page folder than ui/dist; BENCH_CALLS=1 lists
// the commands the page sent until its branch list was drawn, and those each search sent, with
// their times.
// Each open also says how much CPU every process under this one took from the submit until the
// branch list was drawn: the browser's processes by type, the core and the git it ran, and this
// process ("relay", which carries the page's commands). On two cores, what the page spends is
// taken from the core's first reads.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStack } from '../tests/browser/relayPage.mjs';
import { largeRepoNames, makeLargeRepo } from '../tests/support/largeRepo.mjs';
import { keystrokeToMatch, pickerAnswer, sidebarAnswer } from '../tests/support/keystrokeMatch.mjs';

const COMMITS = Number(process.env.BENCH_COMMITS ?? 160_000);
const PULLS = Number(process.env.BENCH_PULLS ?? 50_000);
const REFS = PULLS + 2_000;
const dist = process.env.BENCH_PAGE ?? fileURLToPath(new URL('../dist', import.meta.url));
const VIEWPORT = { width: 1440, height: 900 };
// A person types a few characters a second.
const KEY_DELAY_MS = 80;
const WAIT_MS = 120_000;

const dir = process.env.BENCH_DIR ?? join(process.env.TMPDIR ?? '/tmp', `ostrel-open-large-${COMMITS}-${PULLS}`);
const repo = join(dir, 'project');

function git(args, input) {
  return execFileSync('git', args, { cwd: repo, input, maxBuffer: 1 << 30, env: { ...process.env, GIT_OPTIONAL_LOCKS: '0' } }).toString();
}

function makeProject() {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  const started = performance.now();
  makeLargeRepo(repo, { commits: COMMITS, merges: Math.floor(COMMITS / 80), refs: REFS, pulls: PULLS, tags: 600, locals: 300, loosePulls: true });
  git(['commit-graph', 'write', '--reachable']);
  console.log(`made ${COMMITS} commits and ${REFS} references in ${((performance.now() - started) / 1000).toFixed(1)} s`);
}

/** Loose pull-request references again (after an earlier run packed them): each one its own file. */
function loosen() {
  const pulls = git(['for-each-ref', '--format=%(objectname) %(refname)', 'refs/remotes/origin/pr/']).split('\n').filter(Boolean);
  const entries = pulls.map((line) => line.split(' '));
  // Deleting a packed reference rewrites packed-refs without it; creating it again writes a file.
  git(['update-ref', '--stdin'], entries.map(([, name]) => `delete ${name}\n`).join(''));
  git(['update-ref', '--stdin'], entries.map(([id, name]) => `create ${name} ${id}\n`).join(''));
}

const looseCount = () => Number(execFileSync('sh', ['-c', 'find .git/refs -type f | wc -l'], { cwd: repo }).toString().trim());

// /proc/<pid>/stat counts in clock ticks, 100 a second on Linux.
const TICK_MS = 10;

/** The processes under this one (and this one) by kind, each with its CPU so far in ms: its own and its reaped children's. */
function cpuByKind() {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name is in parentheses and may hold spaces; the fields after it are plain.
      const close = stat.lastIndexOf(')');
      const fields = stat.slice(close + 2).split(' ');
      const ticks = Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
      // The browser's helpers rewrite theirs into one string with spaces; others keep NUL-separated arguments.
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      procs.set(Number(name), { ppid: Number(fields[1]), comm: stat.slice(stat.indexOf('(') + 1, close), cmdline, ticks });
    } catch {
      // Gone between the listing and the read.
    }
  }
  const kinds = {};
  const under = (pid) => {
    for (let at = pid; at > 1; at = procs.get(at)?.ppid ?? 0) if (at === process.pid) return true;
    return false;
  };
  for (const [pid, proc] of procs) {
    if (!under(pid)) continue;
    const type = /--type=([\w-]+)/.exec(proc.cmdline)?.[1];
    const kind = pid === process.pid ? 'relay' : type ? `browser ${type}` : /chrom/i.test(proc.comm) ? 'browser main' : proc.comm;
    kinds[kind] = (kinds[kind] ?? 0) + proc.ticks * TICK_MS;
  }
  return kinds;
}

/** What each kind of process took between two readings of `cpuByKind`. */
function cpuSpent(before, after) {
  const spent = {};
  for (const [kind, ms] of Object.entries(after)) if (ms - (before[kind] ?? 0) > 0) spent[kind] = ms - (before[kind] ?? 0);
  return spent;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function gitTimes() {
  const timed = (args) =>
    median(
      [0, 1, 2].map(() => {
        const started = performance.now();
        const run = spawnSync('git', args, { cwd: repo, maxBuffer: 1 << 30, env: { ...process.env, GIT_OPTIONAL_LOCKS: '0' } });
        if (run.status !== 0) throw new Error(`git ${args.join(' ')}: ${run.stderr}`);
        return performance.now() - started;
      }),
    );
  return { log: timed(['log', '-100', '--format=%H %s']), refs: timed(['for-each-ref', '--format=%(refname) %(objectname)']) };
}

// Marks, in the page's own clock, the picker's submit and the first frame that shows each wanted thing.
function watchOpening() {
  const marks = (window.__openMarks = { submit: 0, rows: 0, local: 0, remote: 0, closed: 0 });
  // What changed on screen beneath the open picker between the submit and its close: every change
  // drawn there makes the compositor blur the whole window again; a change to what is not painted
  // (hidden) costs no blur. Each entry: when, and the nearest test ids. With BENCH_CALLS the
  // changes go on being listed until the first rows are drawn.
  const beneath = (window.__changesBeneath = []);
  new MutationObserver((records) => {
    if (!marks.submit || (marks.closed && (!window.__listAfterClose || marks.rows))) return;
    const where = new Set();
    for (const record of records) {
      const target = record.target instanceof Element ? record.target : record.target.parentElement;
      if (!target || target.closest('[data-modal-layer]') || (record.type === 'childList' && target === document.body)) continue;
      if (!target.checkVisibility({ visibilityProperty: true }) && target !== document.body) continue;
      where.add(target.closest('[data-testid]')?.getAttribute('data-testid') ?? target.tagName.toLowerCase());
    }
    if (where.size) beneath.push({ at: performance.now(), where: [...where].slice(0, 4).join(' '), closed: marks.closed > 0 });
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  document.addEventListener(
    'click',
    (event) => {
      if (event.target instanceof Element && event.target.closest('[data-testid="picker-submit"]')) marks.submit = performance.now();
    },
    true,
  );
  // Every command the page sends, with its start and end, to say what the first rows waited on.
  const calls = (window.__openCalls = []);
  const bridge = window.__OSTREL_BRIDGE__;
  if (bridge) {
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (name, args) => {
      const token = typeof args?.pageToken === 'string' ? args.pageToken : typeof args?.query === 'string' ? JSON.stringify(args.query) : '';
      const call = { name, token, start: performance.now(), end: 0 };
      calls.push(call);
      const done = () => (call.end = performance.now());
      const answer = invoke(name, args);
      answer.then(done, done);
      return answer;
    };
  }
  const frame = () => {
    const now = performance.now();
    if (marks.submit) {
      // Drawn means on screen: a row laid out but kept from painting does not count.
      const shown = (selector) => [...document.querySelectorAll(selector)].some((row) => row.checkVisibility({ visibilityProperty: true }));
      if (!marks.rows && shown('[data-testid="history-list"] [data-commit-id]')) marks.rows = now;
      if (!marks.local && shown('[data-testid="git-sidebar"] [data-row^="refs/heads/"]')) marks.local = now;
      if (!marks.remote && shown('[data-testid="git-sidebar"] [data-row^="refs/remotes/"]')) marks.remote = now;
      if (!marks.closed && !document.querySelector('[data-testid="repo-picker"]')) marks.closed = now;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

const marks = (page) => page.evaluate(() => ({ ...window.__openMarks }));

async function waitMark(page, name) {
  await page.waitForFunction((key) => window.__openMarks[key] > 0, name, { timeout: WAIT_MS, polling: 50 });
}

/** The commands sent from `since` (page clock) on, with their times from then, when BENCH_CALLS is set. */
async function listCalls(page, label, since, what) {
  if (!process.env.BENCH_CALLS) return;
  const calls = await page.evaluate((from) => window.__openCalls.filter((call) => call.start >= from), since);
  console.log(`${label}: the commands sent ${what} (ms after it began)`);
  for (const call of calls)
    console.log(
      `  ${String(Math.round(call.start - since)).padStart(6)} → ${call.end ? String(Math.round(call.end - since)).padStart(6) : '   ...'}  ${call.name} ${call.token}`,
    );
}

/** From the last keystroke of `text` typed into `box` to `ref`'s row drawn as the answer in that list. */
async function searchTime(page, box, text, answer, label, what) {
  const since = await page.evaluate(() => performance.now());
  const took = await keystrokeToMatch(page, box, { text, ...answer, delay: KEY_DELAY_MS, timeout: WAIT_MS });
  await listCalls(page, label, since, what);
  return took;
}

async function measure(label) {
  const stack = await startStack({ root: dist });
  try {
    const layout = JSON.stringify({ state: { toolbarShowHelp: false, gitSidebarShowHelp: false }, version: 0 });
    const { page } = await stack.openPage({ storage: { 'ostrel-layout': layout }, viewport: VIEWPORT });
    if (process.env.BENCH_CALLS) await page.addInitScript(() => (window.__listAfterClose = true));
    await page.addInitScript(watchOpening);
    await page.goto(`${stack.origin}/`);
    await page.getByTestId('top-bar').waitFor();
    await page.getByTestId('repo-picker-trigger').click();
    await page.getByTestId('picker-path').fill(repo);
    const cpuBefore = cpuByKind();
    await page.getByTestId('picker-submit').click();
    await Promise.all([waitMark(page, 'rows'), waitMark(page, 'local'), waitMark(page, 'remote')]);
    const cpu = cpuSpent(cpuBefore, cpuByKind());
    const opened = await marks(page);
    const changes = await page.evaluate(() => window.__changesBeneath);
    const beneath = changes.filter((change) => !change.closed);
    if (process.env.BENCH_CALLS) {
      console.log(
        `${label}: the changes drawn beneath the picker until it closed at ${Math.round(opened.closed - opened.submit)} ms, then until the first rows (ms after the submit)`,
      );
      for (const change of changes)
        console.log(`  ${String(Math.round(change.at - opened.submit)).padStart(6)}  ${change.closed ? '(closed) ' : ''}${change.where}`);
    }
    if (process.env.BENCH_CALLS) {
      const calls = await page.evaluate(() => window.__openCalls);
      console.log(`${label}: the commands sent before the branch list was drawn (ms after the submit)`);
      for (const call of calls.filter((c) => c.start < Math.max(opened.local, opened.remote)))
        console.log(
          `  ${String(Math.round(call.start - opened.submit)).padStart(6)} → ${call.end ? String(Math.round(call.end - opened.submit)).padStart(6) : '   ...'}  ${call.name} ${call.token}`,
        );
    }
    const pull = largeRepoNames.pull(PULLS - 7);
    const filter = page.getByTestId('sidebar-branch-filter');
    const sidebar = await searchTime(page, filter, pull, sidebarAnswer(`refs/remotes/origin/${pull}`), label, 'while typing into the sidebar filter');
    await filter.fill('');
    await page.getByTestId('branch-button').click();
    const picker = page.getByRole('dialog', { name: 'Checkout branch' });
    await picker.waitFor();
    const other = largeRepoNames.pull(PULLS - 1_234);
    const inPicker = await searchTime(
      page,
      picker.getByRole('textbox'),
      other,
      pickerAnswer(`refs/remotes/origin/${other}`),
      label,
      'while typing into the picker',
    );
    await page.keyboard.press('Escape');
    return {
      label,
      cpu,
      rows: opened.rows - opened.submit,
      closed: opened.closed - opened.submit,
      beneath: beneath.length,
      branches: Math.max(opened.local, opened.remote) - opened.submit,
      sidebar,
      picker: inPicker,
    };
  } finally {
    await stack.close();
  }
}

// BENCH_REFS=loose or BENCH_REFS=packed measures that state alone, leaving the repository in it:
// loosening 50,000 references again takes minutes on a busy machine, so repeated runs of one
// state keep a repository of their own in it.
const states = process.env.BENCH_REFS ? [process.env.BENCH_REFS] : ['loose', 'packed'];
if (!states.every((state) => state === 'loose' || state === 'packed')) throw new Error('BENCH_REFS is loose or packed');
if (!existsSync(join(repo, '.git'))) makeProject();
const results = [];
for (const state of states) {
  if (state === 'loose' && looseCount() < PULLS) loosen();
  if (state === 'packed') git(['pack-refs', '--all']);
  results.push({ ...(await measure(`${state} (${looseCount()} ref files)`)), git: gitTimes() });
}

const ms = (value) => `${Math.round(value)} ms`.padStart(9);
console.log(`\n${COMMITS} commits, ${REFS} references (${PULLS} under refs/remotes/origin/pr/), ${repo}`);
console.log('references              first rows  branch list  filter key→match  picker key→match  git log -100  git for-each-ref');
for (const r of results)
  console.log(`${r.label.padEnd(24)}${ms(r.rows)}   ${ms(r.branches)}   ${ms(r.sidebar)}         ${ms(r.picker)}        ${ms(r.git.log)}    ${ms(r.git.refs)}`);
console.log('\nThe picker closed, and the changes drawn beneath it before (each one blurs the window again)');
for (const r of results) console.log(`${r.label.padEnd(24)}${ms(r.closed)}   ${r.beneath} changes`);
console.log('\nCPU from the submit to the branch list drawn, by process (ms)');
for (const r of results) {
  const kinds = Object.entries(r.cpu).sort((a, b) => b[1] - a[1]);
  const browser = kinds.filter(([kind]) => kind.startsWith('browser')).reduce((sum, [, value]) => sum + value, 0);
  console.log(`${r.label.padEnd(24)}browser ${Math.round(browser)}: ${kinds.map(([kind, value]) => `${kind} ${Math.round(value)}`).join(', ')}`);
}
