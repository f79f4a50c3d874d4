// The built page on the real core (through the relay), in Arabic and Hebrew and in two long-text
// locales: every mode and the main dialogs over one fixture repository that fills them (changes,
// history, remotes, stashes, worktrees, a conflict). Checked on each view: the document direction,
// no page-level horizontal scroll, and no visible text cut off by hidden overflow. A screenshot of
// each view lands in build/screenshots/rtl for review.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it as nodeIt } from 'node:test';
import { launchBrowser, openPage } from './browser.mjs';
import { HARNESS_MISSING, harnessProgram, installRelayBridge, relayPolicy, startRelay } from './relay.mjs';
import { commitFile, writeFiles } from './relayPage.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/rtl', import.meta.url));

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: 240_000 }, fn);

const MODES = ['code', 'review', 'ops', 'security', 'fleet', 'settings'];
const STAGE_OF = { ops: 'operations' };

/**
 * What is wrong with the view as drawn: page-level horizontal scroll, and each visible element
 * holding text that its hidden overflow cuts off. An element that ellipsizes on purpose
 * (text-overflow: ellipsis) and carries the whole text in a title, on itself or a near ancestor,
 * is fine.
 */
function inspectView() {
  const root = document.scrollingElement ?? document.documentElement;
  const describe = (element) => {
    const tag = element.tagName.toLowerCase();
    const marks = ['id', 'data-testid', 'data-stage', 'data-row', 'data-remote', 'data-mode', 'role']
      .filter((name) => element.hasAttribute(name))
      .map((name) => `[${name}="${element.getAttribute(name)}"]`)
      .join('');
    const inside = element.closest('[data-testid]');
    const where = inside && inside !== element ? `${inside.getAttribute('data-testid')} > ` : '';
    return `${where}${tag}${marks} "${element.textContent.trim().replace(/\s+/g, ' ').slice(0, 60)}"`;
  };
  const titled = (element) => {
    for (let at = element, depth = 0; at && depth < 3; at = at.parentElement, depth += 1) if (at.getAttribute('title') || at.getAttribute('aria-label')) return true;
    return false;
  };
  const clipped = [];
  for (const element of document.body.querySelectorAll('*')) {
    const ownText = [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
    if (!ownText || !element.checkVisibility?.({ visibilityProperty: true, opacityProperty: true })) continue;
    const style = getComputedStyle(element);
    if (!['hidden', 'clip'].includes(style.overflowX)) continue;
    if (element.scrollWidth <= element.clientWidth + 1) continue;
    const box = element.getBoundingClientRect();
    if (box.width === 0 || box.right < 0 || box.left > innerWidth || box.bottom < 0 || box.top > innerHeight) continue;
    if (style.textOverflow === 'ellipsis' && titled(element)) continue;
    clipped.push(describe(element));
  }
  return {
    dir: document.documentElement.dir,
    pageScroll: root.scrollWidth > root.clientWidth + 1 ? `${root.scrollWidth} > ${root.clientWidth}` : null,
    clipped,
  };
}

/** The fixture: a clone of a bare remote that has moved on, with every kind of state the stages show. */
function makeFixture(relay) {
  const origin = relay.tempDir('origin');
  relay.git(origin, ['init', '-q', '--bare', '-b', 'main']);
  const seed = relay.tempDir('seed');
  relay.git(seed, ['clone', '-q', origin, '.']);
  writeFiles(seed, { '.gitignore': 'build/\n', '.gitattributes': '* text=auto\n', 'README.md': 'Fixture for right-to-left layout\n', 'conflict.txt': 'base\n', 'src/app/main.c': 'int main(void) { return 0; }\n' });
  relay.git(seed, ['add', '-A']);
  relay.git(seed, ['commit', '-q', '-m', 'Initial layout fixture with a deliberately long subject line to fill the row']);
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

let relay;
let browser;
let app;
let fixture;

describe('right-to-left and long-text layout on the real core', { skip }, () => {
  before(async () => {
    mkdirSync(shots, { recursive: true });
    relay = await startRelay();
    browser = await launchBrowser();
    app = await startPageServer(dist, { policyTransform: relayPolicy(relay) });
    fixture = makeFixture(relay);
  });
  after(async () => {
    await browser?.close();
    await app?.close();
    await relay?.close();
  });

  for (const locale of ['ar', 'he', 'de', 'ja']) {
    it(`${locale}: direction, no page scroll and no clipped text on every mode and the main dialogs`, async () => {
      const { context, page, violations, pageErrors } = await openPage(browser);
      const problems = [];
      const expectedDir = locale === 'ar' || locale === 'he' ? 'rtl' : 'ltr';
      const check = async (view) => {
        await page.waitForTimeout(150);
        const seen = await page.evaluate(inspectView);
        if (seen.dir !== expectedDir) problems.push(`${view}: direction "${seen.dir}", not "${expectedDir}"`);
        if (seen.pageScroll) problems.push(`${view}: the page scrolls sideways (${seen.pageScroll})`);
        for (const element of seen.clipped) problems.push(`${view}: clipped ${element}`);
        await page.screenshot({ path: `${shots}/${locale}-${view}.png` });
      };
      const dialog = () => page.locator('[role="dialog"][aria-modal="true"]').last();
      const closeDialog = async () => {
        await page.keyboard.press('Escape');
        await dialog().waitFor({ state: 'detached', timeout: 10_000 }).catch(() => undefined);
      };
      try {
        await installRelayBridge(page, relay);
        await page.goto(`${app.origin}/?locale=${locale}`);
        await page.getByTestId('top-bar').waitFor();
        // The clipping check can fail: a planted narrow box is reported, an ellipsized one with a title is not.
        const planted = await page.evaluate((inspect) => {
          const box = document.createElement('div');
          box.innerHTML = '<p id="planted-cut" style="width:40px;overflow:hidden;white-space:nowrap">a text far too long for its box</p>' +
            '<p id="planted-ellipsis" title="whole" style="width:40px;overflow:hidden;white-space:nowrap;text-overflow:ellipsis">a text far too long for its box</p>';
          document.body.append(box);
          // eslint-disable-next-line no-new-func
          const found = new Function(`return (${inspect})()`)().clipped;
          box.remove();
          return found;
        }, inspectView.toString());
        assert.deepEqual(planted.filter((entry) => entry.includes('planted')), ['p[id="planted-cut"] "a text far too long for its box"']);

        // The repository picker, then the fixture opened through it.
        await page.getByTestId('repo-picker-trigger').click();
        await page.getByTestId('repo-picker').waitFor();
        await check('dialog-repo-picker');
        await page.getByTestId('picker-path').fill(fixture.repo);
        await page.getByTestId('picker-submit').click();
        await page.locator('[data-testid="git-sidebar"] [data-remote="origin"]').waitFor({ timeout: 60_000 });
        await page.locator('[data-row="stash@{0}"]').waitFor({ timeout: 30_000 });

        for (const mode of MODES) {
          await page.locator(`button[data-mode="${mode}"]`).click();
          await page.locator(`[data-stage="${STAGE_OF[mode] ?? mode}"]`).waitFor({ state: 'attached' });
          await page.waitForTimeout(400);
          await check(`mode-${mode}`);
        }

        // The remote manager, from the integrations section.
        await page.locator('[data-testid="side-panel"] nav button').nth(2).click();
        await page.getByTestId('auth-readiness').locator('button').first().click();
        await page.getByTestId('remote-manager').waitFor();
        await check('dialog-remote-manager');
        await closeDialog();

        // The push dialog, and the recovery dialog when the remote refuses the push.
        await page.locator('button[data-mode="code"]').click();
        await page.getByTestId('repo-toolbar').waitFor();
        await page.locator('[data-testid="repo-toolbar"] span[role="group"] > button').nth(1).click();
        await page.getByTestId('push-confirm').waitFor();
        await check('dialog-push');
        await page.getByTestId('push-confirm').click();
        await page.getByTestId('push-confirm').waitFor({ state: 'detached', timeout: 60_000 });
        await dialog().waitFor({ timeout: 60_000 });
        await check('dialog-recovery');
        await closeDialog();

        // An action dialog: dropping a stash asks first.
        await page.locator('[data-row="stash@{0}"]').click({ button: 'right' });
        await page.locator('[data-menu="stash"] [role="menuitem"]').last().click();
        await dialog().waitFor();
        await check('dialog-action');
        await closeDialog();

        // A conflict made outside: the workspace shows it.
        relay.git(fixture.repo, ['stash', 'push', '-q', '--include-untracked', '-m', 'aside while merging']);
        relay.git(fixture.repo, ['merge', 'feature/rtl-layout-check'], { allowFailure: true });
        try {
          await page.getByTestId('top-bar').getByTestId('conflict-banner').waitFor({ timeout: 60_000 });
          await check('mode-code-conflict');
        } finally {
          relay.git(fixture.repo, ['merge', '--abort'], { allowFailure: true });
          relay.git(fixture.repo, ['stash', 'pop', '-q'], { allowFailure: true });
        }
      } catch (error) {
        await page.screenshot({ path: `${shots}/${locale}-failed.png` }).catch(() => undefined);
        throw error;
      } finally {
        await context.close();
      }
      assert.deepEqual(problems, [], problems.join('\n'));
      assert.deepEqual(pageErrors, [], 'page errors');
      assert.deepEqual(violations, [], 'content security policy violations');
    });
  }
});
