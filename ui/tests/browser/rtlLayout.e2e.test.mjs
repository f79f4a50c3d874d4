// The built page on the real core (through the relay), in Arabic and Hebrew and in two long-text
// locales: every mode and the main dialogs over one fixture repository that fills them (changes,
// history, remotes, stashes, worktrees, a conflict). Checked on each view: the document direction,
// no page-level horizontal scroll, and no visible text cut off by hidden overflow. A screenshot of
// each view lands in build/screenshots/rtl for review.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS, launchBrowser, openPage } from './browser.mjs';
import { checkView as checkDrawnView, directionOf, inspectView } from './layoutChecks.mjs';
import { HARNESS_MISSING, harnessProgram, installRelayBridge, relayPolicy, startRelay } from './relay.mjs';
import { commitAll, commitFile, writeFiles } from './relayPage.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/rtl', import.meta.url));

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

const MODES = ['code', 'review', 'ops', 'security', 'fleet', 'settings'];
const STAGE_OF = { ops: 'operations' };
const checkView = (page, locale, view) => checkDrawnView(page, locale, view, shots);

/** The fixture: a clone of a bare remote that has moved on, with every kind of state the stages show. */
function makeFixture(relay) {
  const origin = relay.tempDir('origin');
  relay.git(origin, ['init', '-q', '--bare', '-b', 'main']);
  const seed = relay.tempDir('seed');
  relay.git(seed, ['clone', '-q', origin, '.']);
  commitAll(
    relay,
    seed,
    {
      '.gitignore': 'build/\n',
      '.gitattributes': '* text=auto\n',
      'README.md': 'Fixture for right-to-left layout\n',
      'conflict.txt': 'base\n',
      'src/app/main.c': 'int main(void) { return 0; }\n',
    },
    'Initial layout fixture with a deliberately long subject line to fill the row',
  );
  commitFile(relay, seed, 'docs/guide/getting-started-with-the-repository.md', 'guide\n', 'docs: add the getting-started guide (#42)');
  relay.git(seed, ['tag', '-a', 'v1.2.3', '-m', 'release 1.2.3']);
  relay.git(seed, ['checkout', '-q', '-b', 'feature/rtl-layout-check']);
  commitFile(relay, seed, 'conflict.txt', 'feature side\n', 'feature: change the conflict file');
  relay.git(seed, ['push', '-q', 'origin', 'main', 'feature/rtl-layout-check', '--tags']);
  relay.git(seed, ['checkout', '-q', 'main']);

  const repo = relay.tempDir('workspace');
  relay.git(repo, ['clone', '-q', origin, '.']);
  relay.git(repo, ['branch', '-q', '--track', 'feature/rtl-layout-check', 'origin/feature/rtl-layout-check']);
  commitFile(relay, repo, 'conflict.txt', 'main side\n', 'main: change the conflict file on this side');
  // The remote moves on, so a push from the workspace is refused.
  commitFile(relay, seed, 'src/app/remote-only.c', 'int remote;\n', 'remote: a commit the workspace does not have');
  relay.git(seed, ['push', '-q', 'origin', 'main']);
  relay.git(repo, ['fetch', '-q', 'origin']);
  writeFiles(repo, { 'README.md': 'stashed change\n' });
  relay.git(repo, ['stash', 'push', '-q', '-m', 'work in progress on the layout']);
  relay.git(repo, ['worktree', 'add', '-q', '-b', 'linked-work', `${repo}-linked`]);
  writeFiles(repo, { 'README.md': 'edited\n', 'src/app/new-module-with-a-long-name.c': 'int x;\n', 'docs/guide/untracked-notes.md': 'notes\n' });
  relay.git(repo, ['add', '--', 'src/app/new-module-with-a-long-name.c']);
  return { repo, origin };
}

const LOCALES = ['ar', 'he', 'de', 'ja'];

let relay;
let browser;
let app;
let fixture;
let session;

const modalDialog = (page) => page.locator('[role="dialog"][aria-modal="true"]').last();
async function closeDialog(page) {
  await page.keyboard.press('Escape');
  await modalDialog(page)
    .waitFor({ state: 'detached', timeout: 10_000 })
    .catch(() => undefined);
}

/** The locale chosen the way a user does, in the general settings; the repository stays open. */
async function chooseLocale(page, locale) {
  await page.locator('button[data-mode="settings"]').click();
  await page.locator('[data-testid="side-panel"] nav button').first().click();
  await page.locator('select:has(option[value="zz-pseudo"])').selectOption(locale);
  await page.waitForFunction((dir) => document.documentElement.dir === dir, directionOf(locale));
}

async function withScreenshotOnFailure(page, name, run) {
  try {
    await run();
  } catch (error) {
    await page.screenshot({ path: `${shots}/${name}-failed.png` }).catch(() => undefined);
    throw error;
  }
}

describe('right-to-left and long-text layout on the real core', { skip }, () => {
  before(async () => {
    mkdirSync(shots, { recursive: true });
    relay = await startRelay();
    browser = await launchBrowser();
    app = await startPageServer(dist, { policyTransform: relayPolicy(relay) });
    fixture = makeFixture(relay);
    session = await openPage(browser);
    await installRelayBridge(session.page, relay);
  });
  after(async () => {
    await session?.context.close();
    await browser?.close();
    await app?.close();
    await relay?.close();
  });

  it('the clipping check reports a planted cut-off text and passes an ellipsis with a title', async () => {
    const { page } = session;
    await page.goto(`${app.origin}/?locale=${LOCALES[0]}`);
    await page.getByTestId('top-bar').waitFor();
    const planted = await page.evaluate((inspect) => {
      const box = document.createElement('div');
      box.innerHTML =
        '<p id="planted-cut" style="width:40px;overflow:hidden;white-space:nowrap">a text far too long for its box</p>' +
        '<p id="planted-ellipsis" title="whole" style="width:40px;overflow:hidden;white-space:nowrap;text-overflow:ellipsis">a text far too long for its box</p>';
      document.body.append(box);
      const found = new Function(`return (${inspect})()`)().clipped;
      box.remove();
      return found;
    }, inspectView.toString());
    assert.deepEqual(
      planted.filter((entry) => entry.includes('planted')),
      ['p[id="planted-cut"] "a text far too long for its box"'],
    );
  });

  for (const [index, locale] of LOCALES.entries()) {
    it(`${locale}: direction, no page scroll and no clipped text on every mode and the main dialogs`, async () => {
      const { page } = session;
      const problems = [];
      await withScreenshotOnFailure(page, locale, async () => {
        if (index === 0) {
          // The repository picker, then the fixture opened through it (the page started in this locale).
          await page.getByTestId('repo-picker-trigger').click();
          await page.getByTestId('repo-picker').waitFor();
          problems.push(...(await checkView(page, locale, 'dialog-repo-picker')));
          await page.getByTestId('picker-path').fill(fixture.repo);
          await page.getByTestId('picker-submit').click();
          await page.locator('[data-testid="git-sidebar"] [data-remote="origin"]').waitFor({ timeout: 60_000 });
          await page.locator('[data-row="stash@{0}"]').waitFor({ timeout: 30_000 });
        } else {
          await chooseLocale(page, locale);
          await page.getByTestId('repo-picker-trigger').click();
          await page.getByTestId('repo-picker').waitFor();
          problems.push(...(await checkView(page, locale, 'dialog-repo-picker')));
          await closeDialog(page);
        }

        for (const mode of MODES) {
          await page.locator(`button[data-mode="${mode}"]`).click();
          await page.locator(`[data-stage="${STAGE_OF[mode] ?? mode}"]`).waitFor({ state: 'attached' });
          problems.push(...(await checkView(page, locale, `mode-${mode}`)));
        }

        // The remote manager, from the integrations section.
        await page.locator('[data-testid="side-panel"] nav button').nth(2).click();
        await page.getByTestId('auth-readiness').locator('button').first().click();
        await page.getByTestId('remote-manager').waitFor();
        problems.push(...(await checkView(page, locale, 'dialog-remote-manager')));
        await closeDialog(page);

        // The push dialog, and the recovery dialog when the remote refuses the push.
        await page.locator('button[data-mode="code"]').click();
        await page.getByTestId('repo-toolbar').waitFor();
        await page.locator('[data-testid="repo-toolbar"] span[role="group"] > button').nth(1).click();
        await page.getByTestId('push-confirm').waitFor();
        problems.push(...(await checkView(page, locale, 'dialog-push')));
        if (directionOf(locale) === 'rtl') {
          // An option inside a translated hint reads left to right, placed where the sentence has it:
          // after (left of) the words before it, before (left of nothing but) the words after it.
          const placed = await page
            .getByTestId('push-force')
            .locator('xpath=ancestor::label[1]')
            .locator('span[dir="ltr"]')
            .evaluate((code) => {
              const box = (node, from, to) => {
                const range = document.createRange();
                range.setStart(node, from);
                range.setEnd(node, to);
                return range.getBoundingClientRect();
              };
              const text = code.firstChild;
              const before = code.previousSibling;
              const after = code.nextSibling;
              return {
                option: text.textContent,
                ltr: box(text, 0, 1).left < box(text, text.textContent.length - 1, text.textContent.length).left,
                afterWordsBefore: !before || box(before, 0, before.textContent.length).left >= code.getBoundingClientRect().right - 1,
                beforeWordsAfter: !after || box(after, 0, 1).right <= code.getBoundingClientRect().left + 1,
              };
            });
          assert.deepEqual(placed, { option: '`--force-with-lease`', ltr: true, afterWordsBefore: true, beforeWordsAfter: true });
        }
        await page.getByTestId('push-confirm').click();
        await page.getByTestId('push-confirm').waitFor({ state: 'detached', timeout: 60_000 });
        await modalDialog(page).waitFor({ timeout: 60_000 });
        problems.push(...(await checkView(page, locale, 'dialog-recovery')));
        await closeDialog(page);

        // An action dialog: dropping a stash asks first.
        await page.locator('[data-row="stash@{0}"]').click({ button: 'right' });
        await page.locator('[data-menu="stash"] [role="menuitem"]').last().click();
        await modalDialog(page).waitFor();
        problems.push(...(await checkView(page, locale, 'dialog-action')));
        await closeDialog(page);
      });
      assert.deepEqual(problems, [], problems.join('\n'));
    });
  }

  it('a conflict made outside shows in the workspace in every locale', async () => {
    const { page } = session;
    const problems = [];
    relay.git(fixture.repo, ['stash', 'push', '-q', '--include-untracked', '-m', 'aside while merging']);
    relay.git(fixture.repo, ['merge', 'feature/rtl-layout-check'], { allowFailure: true });
    try {
      await withScreenshotOnFailure(page, 'conflict', async () => {
        for (const locale of [...LOCALES].reverse()) {
          await chooseLocale(page, locale);
          await page.locator('button[data-mode="code"]').click();
          await page.getByTestId('top-bar').getByTestId('conflict-banner').waitFor({ timeout: 60_000 });
          problems.push(...(await checkView(page, locale, 'mode-code-conflict')));
          // The three-way lens over the same conflict, then back to the simple resolver.
          await page.getByTestId('conflict-open-lens').click();
          await page.getByTestId('semantic-merge').waitFor();
          problems.push(...(await checkView(page, locale, 'mode-code-conflict-lens')));
          await page.getByTestId('conflict-open-lens').click();
          await page.getByTestId('merge-flow').waitFor();
        }
      });
    } finally {
      relay.git(fixture.repo, ['merge', '--abort'], { allowFailure: true });
      relay.git(fixture.repo, ['stash', 'pop', '-q'], { allowFailure: true });
    }
    assert.deepEqual(problems, [], problems.join('\n'));
    assert.deepEqual(session.pageErrors, [], 'page errors');
    assert.deepEqual(session.violations, [], 'content security policy violations');
  });
});
