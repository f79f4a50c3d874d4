// What the end-to-end browser tests share: one relay to the real core per group of tests, the
// stores page (or the built page) on a loopback server, fixture repositories made with git, git's
// own answers in the shape the stores keep, and waiting for the stores to agree with git.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, afterEach, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { CONVERGENCE_MS, clearOriginStorage, eventually, launchBrowser, pageKeeper, settled } from './browser.mjs';
import { HARNESS_MISSING, harnessProgram, installRelayBridge, relayPolicy, startRelay } from './relay.mjs';
import { startPageServer } from './server.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));

/** Why the tests on the real core cannot run here (said once in the output), or false. */
export function harnessSkip() {
  if (harnessProgram()) return false;
  console.log(`# ${HARNESS_MISSING}`);
  return HARNESS_MISSING;
}

// The stream, the fingerprint poll and a busy machine all take their time: the shared waits.
export { CONVERGENCE_MS, eventually };

/**
 * The relay, the browser and the page server for one test file; `close()` ends all three. `env`
 * adds to the harness's environment; `root` is the folder the pages come from (the stores page by
 * default).
 */
export async function startStack({ env, root = harnessDist } = {}) {
  const relay = await startRelay({ env });
  let browser;
  let pages;
  try {
    browser = await launchBrowser();
    pages = await startPageServer(root, { policyTransform: relayPolicy(relay) });
  } catch (error) {
    await browser?.close();
    await relay.close();
    throw error;
  }
  const opened = [];
  // One page kept from test to test (browser.mjs), with the relay's bridge for good.
  const keeper = pageKeeper(browser, { origins: () => [pages.origin], setUp: (session) => installRelayBridge(session.page, relay) });
  return {
    relay,
    origin: pages.origin,
    /**
     * A page (`browser.mjs` options) talking to the relay, not yet navigated; its policy
     * violations and page errors fail the test when `closePages()` runs. `prepare(session)` runs
     * before the relay's bridge goes in (a page clock has to be installed first).
     */
    async openPage(options, prepare) {
      const session = await keeper.open(options, prepare);
      opened.push(session);
      return session;
    },
    /** The stores page connected to the relay. */
    async openStores() {
      const { page } = await this.openPage();
      await page.goto(`${pages.origin}/?sheet=stores`);
      await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
      return page;
    },
    async closePages() {
      for (const session of opened.splice(0)) {
        const { page, violations, pageErrors } = session;
        // A page that fell to the error page shows nothing a later wait can find; say why here.
        const fallen = await page
          .evaluate(() => {
            const alert = document.querySelector('#root > [role="alert"]');
            return alert ? alert.textContent : null;
          })
          .catch(() => null);
        await keeper.release(session);
        assert.equal(fallen, null, 'the page fell to its error page');
        assert.deepEqual(violations.splice(0), [], 'content security policy violations');
        assert.deepEqual(pageErrors.splice(0), [], 'page errors');
      }
    },
    async close() {
      await browser?.close();
      await pages?.close();
      await relay.close();
    },
  };
}

/**
 * The stack for the enclosing `describe`: started before its tests (after making `shots`, when
 * given), its pages closed and checked after each test, ended after all. `env` may be a function,
 * read when the stack starts, so that services started by an earlier `before` can be named.
 * `started(stack)` hands the stack to the file.
 */
export function useStack({ shots, env, root } = {}, started = () => {}) {
  let stack;
  before(async () => {
    if (shots) mkdirSync(shots, { recursive: true });
    stack = await startStack({ env: typeof env === 'function' ? await env() : env, root });
    started(stack);
  });
  after(async () => {
    await stack?.close();
  });
  afterEach(async () => {
    await stack.closePages();
  });
}

/**
 * The stores page with `panel` mounted at 1280 by `height`, and `repo` open when given.
 * `beforePanel(page)` runs on the stores page before the panel loads.
 */
export async function openStoresPanel(stack, panel, { height = 900, repo, beforePanel } = {}) {
  let page;
  if (beforePanel) {
    page = await stack.openStores();
    await beforePanel(page);
    await page.goto(`${page.url()}&panel=${panel}`);
  } else {
    // Straight to the panel: a first load in a fresh page costs the most, and the bare stores page
    // before it would only be thrown away.
    ({ page } = await stack.openPage());
    await page.goto(`${stack.origin}/?sheet=stores&panel=${panel}`);
  }
  await page.waitForFunction(() => document.body.dataset.storesSheet === 'ready' && !!window.stores);
  await page.setViewportSize({ width: 1280, height });
  const repoId = repo ? await openRepo(page, repo) : null;
  return { page, repoId };
}

/** Writes files (name -> text) under a folder, making folders first. */
export function writeFiles(root, files) {
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, name)), { recursive: true });
    writeFileSync(join(root, name), text);
  }
}

/** Writes `files` and commits everything in the work tree with `message`. */
export function commitAll(relay, repo, files, message) {
  writeFiles(repo, files);
  relay.git(repo, ['add', '-A']);
  relay.git(repo, ['commit', '-q', '-m', message]);
}

/** A repository with one commit of `files`. */
export function makeRepo(relay, name, files = { 'README.md': 'hello\n' }) {
  const repo = relay.tempDir(name);
  relay.git(repo, ['init', '-q', '-b', 'main']);
  commitAll(relay, repo, files, 'initial');
  return repo;
}

export function commitFile(relay, repo, name, text, message = `change ${name}`) {
  writeFiles(repo, { [name]: text });
  relay.git(repo, ['add', '--', name]);
  relay.git(repo, ['commit', '-q', '-m', message]);
  return relay.git(repo, ['rev-parse', 'HEAD']).trim();
}

/**
 * `branch` made at main's tip with the commit `theirs` ([name, text, message], as `commitFile`
 * takes them), then main given `ours` when there is one; HEAD is left on main. Returns both tips.
 */
export function forkBranch(relay, repo, branch, theirs, ours) {
  relay.git(repo, ['checkout', '-q', '-b', branch]);
  const tip = commitFile(relay, repo, ...theirs);
  relay.git(repo, ['checkout', '-q', 'main']);
  const main = ours ? commitFile(relay, repo, ...ours) : relay.git(repo, ['rev-parse', 'HEAD']).trim();
  return { tip, main };
}

const CHANGE_OF_LETTER = { A: 1, M: 2, T: 2, D: 3, R: 4, C: 1 };

/**
 * `git status --porcelain=v2 -z` (renames as a deletion and an addition, as the application lists
 * them) as sorted lines "<staged|unstaged> <change> <path>", conflicted
 * paths as "conflicted <path>"; the status store's records are put the same way by `statusLines`.
 */
export function gitStatusLines(relay, repo) {
  const fields = relay.git(repo, ['status', '--porcelain=v2', '-z', '--no-renames', '--untracked-files=all']).split('\0');
  const lines = [];
  for (let i = 0; i < fields.length; i += 1) {
    const field = fields[i];
    if (!field) continue;
    const kind = field[0];
    if (kind === '?') lines.push(`unstaged 1 ${field.slice(2)}`);
    else if (kind === 'u') lines.push(`conflicted ${field.split(' ').slice(10).join(' ')}`);
    else if (kind === '1' || kind === '2') {
      const parts = field.split(' ');
      const [x, y] = parts[1];
      const path = parts.slice(kind === '1' ? 8 : 9).join(' ');
      if (kind === '2') i += 1; // the original path follows as its own field
      if (x !== '.') lines.push(`staged ${CHANGE_OF_LETTER[x] ?? 2} ${path}`);
      if (y !== '.') lines.push(`unstaged ${CHANGE_OF_LETTER[y] ?? 2} ${path}`);
    }
  }
  return [...new Set(lines)].sort();
}

export function statusLines(view) {
  const lines = view.changes.map((record) =>
    record.conflicted ? `conflicted ${record.path}` : `${record.staged ? 'staged' : 'unstaged'} ${record.change} ${record.path}`,
  );
  return [...new Set(lines)].sort();
}

/** Waits until the status store agrees with git on the repository, then asserts it. */
export async function expectStatusMatchesGit(page, relay, repo) {
  let expected = gitStatusLines(relay, repo);
  const shown = await eventually(
    async () => statusLines(await page.evaluate(() => window.stores.views.status())),
    (lines) => {
      expected = gitStatusLines(relay, repo);
      return JSON.stringify(lines) === JSON.stringify(expected);
    },
  );
  assert.deepEqual(shown, expected);
}

/**
 * Returns once the page has handled every event the relay had sent it and has drawn since: a
 * round trip over the same socket answers after those events, then the page settles.
 */
export async function caughtUp(page) {
  await page.evaluate(() => window.__OSTREL_BRIDGE__.invoke('shell:app_info'));
  await settled(page);
}

/** Opens the repository in the page's session store and waits for its status subscription. */
export async function openRepo(page, repo) {
  await page.evaluate((path) => window.stores.repo.getState().open(path), repo);
  const repoId = await page.evaluate(() => window.stores.repo.getState().repoId);
  assert.ok(repoId, 'the repository opened');
  return repoId;
}

/** The built page opened on the stack at a size, look and locale, once its top bar is drawn. */
export async function openBuiltPage(stack, { viewport = { width: 1440, height: 900 }, colorScheme = 'light', locale = 'en' } = {}) {
  const { page } = await stack.openPage({ viewport, colorScheme });
  await page.goto(`${stack.origin}/?locale=${locale}`);
  await page.getByTestId('top-bar').waitFor();
  return page;
}

/**
 * The built page already opened by `openBuiltPage`, loaded anew at another size, look and locale.
 * The origin's storage is cleared between the two documents, so the page starts as it does in a
 * fresh context, without the cost of one (a new context's first load is the dearest step of a test).
 */
export async function reopenBuiltPage(stack, page, { viewport = { width: 1440, height: 900 }, colorScheme = 'light', locale = 'en' } = {}) {
  await page.goto('about:blank');
  await clearOriginStorage(page, [stack.origin]);
  await page.setViewportSize(viewport);
  await page.emulateMedia({ colorScheme });
  await page.goto(`${stack.origin}/?locale=${locale}`);
  await page.getByTestId('top-bar').waitFor();
  return page;
}

/** Closes whatever dialog is up (the hygiene dialog of a first open among them). */
export async function closeDialogs(page) {
  for (let round = 0; round < 5 && (await page.locator('[data-modal-layer]').count()) > 0; round++) {
    await page.keyboard.press('Escape');
    await settled(page);
  }
}

/** What the page shows a person that may explain a wait that ran out: its dialogs, alerts and notices. */
export async function pageSays(page) {
  return page
    .evaluate(() => {
      const shown = [...document.querySelectorAll('[role="dialog"], [role="alertdialog"], [role="alert"], [role="status"]')]
        .filter((element) => element.getClientRects().length > 0)
        .map((element) => `${element.getAttribute('role')}: ${element.innerText.replace(/\s+/g, ' ').trim().slice(0, 300)}`)
        .filter((line) => !line.endsWith(': '));
      return shown.length ? shown.join('\n') : 'no dialog, alert or notice';
    })
    .catch((error) => `the page could not be read (${error})`);
}

/**
 * Waits for `locator` to be visible; when it does not come, fails with what the page shows and,
 * given the relay, the calls it still waits on and the refusals it got, not only with the timeout.
 */
export async function waitOrSay(page, locator, { what, timeout = 60_000, relay = null }) {
  try {
    await locator.waitFor({ timeout });
  } catch (error) {
    const seen = [`${what} did not appear within ${timeout} ms (${String(error.message).split('\n')[0]})`, `page: ${await pageSays(page)}`];
    if (relay) seen.push(relay.describe());
    throw new Error(seen.join('\n'));
  }
}

/** Opens a repository the way a person does, through the repository picker. */
export async function openThroughPicker(page, repo, relay = null) {
  await page.getByTestId('repo-picker-trigger').click();
  await page.getByTestId('picker-path').fill(repo);
  await page.getByTestId('picker-submit').click();
  await waitOrSay(page, page.getByTestId('code-workspace'), { what: `the workspace of ${repo}`, relay });
}

/**
 * `count` linear commits on `branch` written by fast-import, one second apart so that git's date
 * order is the parent order; the working tree is left at the tip.
 */
export function importCommits(relay, repo, count, { branch = 'main', from = null, prefix = 'c', start = 1_700_000_000 } = {}) {
  let stream = '';
  for (let i = 1; i <= count; i += 1) {
    const message = `${prefix} ${i}\n`;
    const content = `${prefix} ${i}\n`;
    stream += `commit refs/heads/${branch}\nmark :${i}\ncommitter Relay Tester <relay@example.com> ${start + i} +0000\n`;
    stream += `data ${Buffer.byteLength(message)}\n${message}`;
    if (i > 1) stream += `from :${i - 1}\n`;
    else if (from) stream += `from ${from}\n`;
    stream += `M 100644 inline ${prefix}-${i % 7}.txt\ndata ${Buffer.byteLength(content)}\n${content}`;
  }
  relay.git(repo, ['fast-import', '--quiet'], { input: stream });
}

export const realIds = (view) => view.ids.filter((id) => id !== 'WIP_NODE');
