// The pseudo-locale on the built page over the real core (through the relay): every text a person
// reads comes from the catalogue, so with "zz-pseudo" each visible text is a wrapped pseudo text or
// data of the repository (names of branches, tags, remotes and files, paths, commit texts, ids,
// numbers and dates). Visited: every mode with a repository that fills them, the recovery of a
// refused push, the tag-name check, the conflict banner and conflict list, the palette.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS, launchBrowser, openPage } from './browser.mjs';
import { HARNESS_MISSING, harnessProgram, installRelayBridge, relayPolicy, startRelay } from './relay.mjs';
import { commitAll, commitFile, writeFiles } from './relayPage.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/pseudo', import.meta.url));
const glossary = JSON.parse(readFileSync(new URL('../../src/shared/locale/glossaries/ja.json', import.meta.url), 'utf8'));

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const MODES = ['code', 'review', 'ops', 'security', 'fleet', 'settings'];
const STAGE_OF = { ops: 'operations' };

/**
 * The parts of a text that are not pseudo-locale text: what is left after cutting out every
 * "[!! … !!]" (and the part of one that a nested element split off), as words.
 */
export function foreignWords(text) {
  let rest = text.replace(/\[!! [\s\S]*? !!\]/g, ' ');
  rest = rest.replace(/\[!![\s\S]*$/, ' ').replace(/^[\s\S]*?!!\]/, ' ');
  return rest.split(/[\s"'“”‘’`()[\]{}<>,;:!?·|•…→←↑↓=+*@#&%$^~\\/.\-_]+/u).filter((word) => /\p{L}/u.test(word));
}

/** The fixture's own names (data); a path or reference counts word by word. */
function dataWords(names) {
  const words = new Set();
  for (const name of names) for (const word of name.split(/[\s/\\.\-_:@<>()[\],;"'!?#]+/u)) if (word) words.add(word.toLowerCase());
  return words;
}

let relay;
let browser;
let app;
let session;
let fixture;
let data;

function makeFixture() {
  const git = (repo, ...args) => relay.git(repo, args);
  const origin = relay.tempDir('origin');
  git(origin, 'init', '-q', '--bare', '-b', 'main');
  const seed = relay.tempDir('seed');
  git(seed, 'clone', '-q', origin, '.');
  commitAll(
    relay,
    seed,
    {
      '.gitignore': 'build/\n',
      '.gitattributes': '* text=auto\n',
      'README.md': 'Fixture\n',
      'conflict.txt': 'base\n',
      'src/app/main.c': 'int main(void) { return 0; }\n',
    },
    'Initial fixture commit',
  );
  git(seed, 'tag', '-a', 'v1.2.3', '-m', 'release 1.2.3');
  git(seed, 'checkout', '-q', '-b', 'feature/pseudo-check');
  commitFile(relay, seed, 'conflict.txt', 'feature side\n', 'feature: change the conflict file');
  git(seed, 'push', '-q', 'origin', 'main', 'feature/pseudo-check', '--tags');
  git(seed, 'checkout', '-q', 'main');
  const repo = relay.tempDir('workspace');
  git(repo, 'clone', '-q', origin, '.');
  git(repo, 'branch', '-q', '--track', 'feature/pseudo-check', 'origin/feature/pseudo-check');
  commitFile(relay, repo, 'conflict.txt', 'main side\n', 'main: change the conflict file');
  commitFile(relay, seed, 'src/app/remote-only.c', 'int remote;\n', 'remote: a commit the workspace does not have');
  git(seed, 'push', '-q', 'origin', 'main');
  git(repo, 'fetch', '-q', 'origin');
  writeFiles(repo, { 'README.md': 'stashed change\n' });
  git(repo, 'stash', 'push', '-q', '-m', 'work in progress');
  writeFiles(repo, { 'README.md': 'edited\n', 'docs/notes.md': 'notes\n' });
  const log = git(repo, 'log', '--all', '--format=%H%n%h%n%s%n%an%n%ae%n%D');
  const names = [
    repo,
    origin,
    ...log.split('\n'),
    // Badges name each reference in full in their tooltips.
    ...git(repo, 'for-each-ref', '--format=%(refname)').split('\n'),
    'work in progress',
    'stash@{0}',
    'origin',
    'HEAD',
    'README.md',
    'docs/notes.md',
    'conflict.txt',
    'src/app/main.c',
    'MERGE_HEAD',
    'refs/heads/main',
    'bad..name',
    'aside while merging',
    'release 1.2.3',
    '.gitignore',
    '.gitattributes',
  ];
  return { origin, repo, names };
}

/** Visible text nodes of the page that hold words which are neither pseudo text nor data. */
async function literalTexts(page, root) {
  const { texts, dateWords } = await page.evaluate((selector) => {
    const found = [];
    const scope = selector ? [...document.querySelectorAll(selector)].at(-1) : document.body;
    const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      // Git's own output, code and what the page marks as data (isolated left-to-right spans, bdi) show as written.
      if (text && node.parentElement?.checkVisibility() && !node.parentElement.closest('[translate="no"], pre, code, bdi, [dir="ltr"]')) found.push(text);
    }
    // A field that holds data (a path, a URL, a filter spec) says so with translate="no", which
    // covers its placeholder and title as well.
    for (const element of scope.querySelectorAll('[title], [aria-label], [placeholder]')) {
      if (!element.checkVisibility() || element.closest('[translate="no"]')) continue;
      for (const name of ['title', 'aria-label', 'placeholder']) if (element.getAttribute(name)) found.push(`${name}=${element.getAttribute(name)}`);
    }
    // Dates show in the platform's locale, as the screens format them.
    const words = new Set();
    const month = new Intl.DateTimeFormat(undefined, { month: 'short' });
    const long = new Intl.DateTimeFormat(undefined, { month: 'long', weekday: 'long', hour: 'numeric' });
    for (let index = 0; index < 12; index += 1) {
      const day = new Date(2026, index, 1, 3 + 12 * (index % 2));
      for (const part of [...month.formatToParts(day), ...long.formatToParts(day)]) words.add(part.value.toLowerCase());
    }
    return { texts: found, dateWords: [...words] };
  }, root);
  const allowed = new Set([...data, ...dateWords, ...glossary.keptNames.map((name) => name.toLowerCase())]);
  const pseudo = (word) => /[áéíóú•]/u.test(word);
  return texts.filter((text) =>
    foreignWords(text.replace(/^(title|aria-label|placeholder)=/, '')).some(
      (word) => !allowed.has(word.toLowerCase()) && !pseudo(word) && !/^[0-9a-f]{7,40}$/i.test(word),
    ),
  );
}

async function check(page, view, problems, root) {
  const found = await literalTexts(page, root);
  problems.push(...found.map((text) => `${view}: ${text}`));
  await page.screenshot({ path: `${shots}/${view}.png` });
}

const MODAL = '[role="dialog"][aria-modal="true"]';
let modeProblems = [];
const modal = (page) => page.locator('[role="dialog"][aria-modal="true"]').last();

describe('pseudo-locale over a filled repository on the real core', { skip }, () => {
  before(async () => {
    mkdirSync(shots, { recursive: true });
    relay = await startRelay();
    browser = await launchBrowser();
    app = await startPageServer(dist, { policyTransform: relayPolicy(relay) });
    fixture = makeFixture();
    data = dataWords(fixture.names);
    session = await openPage(browser, { viewport: { width: 1440, height: 900 } });
    await installRelayBridge(session.page, relay);
  });
  after(async () => {
    await session?.context.close();
    await browser?.close();
    await app?.close();
    await relay?.close();
  });

  it('the check finds a planted literal and passes pseudo text with data', () => {
    data = dataWords([...fixture.names]);
    assert.deepEqual(foreignWords('[!! Púsh••• !!]'), []);
    assert.deepEqual(foreignWords('[!! Cúrrént  ís  •••{ref} !!] blocked · 2 unresolved'), ['blocked', 'unresolved']);
    assert.deepEqual(foreignWords('Current is main'), ['Current', 'is', 'main']);
    assert.deepEqual(foreignWords('[!! Tráckíng  '), []);
  });

  it('the recovery of a refused push, the push and tag dialogs, the palette, the top bar and the conflict banner and list read from the catalogue', async () => {
    const { page } = session;
    const problems = [];
    await page.goto(`${app.origin}/?locale=zz-pseudo`);
    await page.getByTestId('repo-picker-trigger').click();
    await page.getByTestId('repo-picker').waitFor();
    await check(page, 'dialog-repo-picker', problems, MODAL);
    await page.getByTestId('picker-path').fill(fixture.repo);
    await page.getByTestId('picker-submit').click();
    await page.locator('[data-testid="git-sidebar"] [data-remote="origin"]').waitFor({ timeout: 60_000 });
    await page.locator('[data-row="stash@{0}"]').waitFor({ timeout: 30_000 });

    for (const mode of MODES) {
      await page.locator(`button[data-mode="${mode}"]`).click();
      await page.locator(`[data-stage="${STAGE_OF[mode] ?? mode}"]`).waitFor({ state: 'attached' });
      await check(page, `mode-${mode}`, modeProblems);
    }
    await page.locator('button[data-mode="code"]').click();
    await page.getByTestId('repo-toolbar').waitFor();

    // The push is refused (the remote moved on): the recovery dialog.
    await page.locator('[data-testid="repo-toolbar"] span[role="group"] > button').nth(1).click();
    await page.getByTestId('push-confirm').waitFor();
    await check(page, 'dialog-push', problems, MODAL);
    await page.getByTestId('push-confirm').click();
    await page.getByTestId('push-confirm').waitFor({ state: 'detached', timeout: 60_000 });
    await modal(page).waitFor({ timeout: 60_000 });
    await check(page, 'dialog-recovery', problems, MODAL);
    await page.keyboard.press('Escape');
    await modal(page).waitFor({ state: 'detached' });

    // A tag name git refuses.
    await page.locator('[data-testid="repo-toolbar"] div[role="group"]').nth(1).locator('button').nth(1).click();
    await modal(page).waitFor();
    await modal(page).locator('input').first().fill('bad..name');
    await check(page, 'dialog-tag-invalid', problems, MODAL);
    await page.keyboard.press('Escape');
    await modal(page).waitFor({ state: 'detached' });

    await page.keyboard.press('Control+K');
    await page.getByTestId('command-palette').waitFor();
    await check(page, 'palette', problems, '[data-testid="command-palette"]');
    await page.keyboard.press('Escape');

    // A merge that stops on a conflict, made outside.
    relay.git(fixture.repo, ['stash', 'push', '-q', '--include-untracked', '-m', 'aside while merging']);
    relay.git(fixture.repo, ['merge', 'feature/pseudo-check'], { allowFailure: true });
    try {
      await page.getByTestId('top-bar').getByTestId('conflict-banner').waitFor({ timeout: 60_000 });
      await check(page, 'mode-code-conflict', problems, '[data-testid="top-bar"]');
      await check(page, 'mode-code-conflict-stage', problems, '[data-stage="code"] [data-testid="conflict-banner"]');
      await page.locator('button[data-mode="ops"]').click();
      await page.getByTestId('conflict-list').waitFor({ timeout: 60_000 });
      await check(page, 'mode-ops-conflict', problems, '[data-testid="conflict-list"]');
    } finally {
      relay.git(fixture.repo, ['merge', '--abort'], { allowFailure: true });
      relay.git(fixture.repo, ['stash', 'pop', '-q'], { allowFailure: true });
    }
    assert.deepEqual(problems, [], problems.join('\n'));
    assert.deepEqual(session.pageErrors, [], 'page errors');
  });

  // Every stage, whole, as the sweep above found it.
  it('every mode, whole, reads from the catalogue', () => {
    assert.deepEqual(modeProblems, [], modeProblems.join('\n'));
  });
});
