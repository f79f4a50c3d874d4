// The keyboard on the built page over the real core (through the relay), with git on the same
// repository and its remote as the oracle: the palette finds commands by words in any order and
// runs the toolbar's git actions by name; Escape closes only the topmost of palette, branch picker
// and dialog; "/" opens nothing while a dialog is open, so the dialog keeps the typing.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it as nodeIt } from 'node:test';
import { TEST_LIMIT_MS, catalogueText, eventually, launchBrowser, openPage } from './browser.mjs';
import { HARNESS_MISSING, harnessProgram, installRelayBridge, relayPolicy, startRelay } from './relay.mjs';
import { commitAll, commitFile, waitOrSay, writeFiles } from './relayPage.mjs';
import { startPageServer } from './server.mjs';

const dist = fileURLToPath(new URL('../../dist', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/keyboard', import.meta.url));

const skip = harnessProgram() ? false : HARNESS_MISSING;
if (skip) console.log(`# ${HARNESS_MISSING}`);
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

let relay;
let browser;
let app;
let session;
let fixture;

const git = (repo, ...args) => relay.git(repo, args);
const lines = (text) => text.split('\n').filter(Boolean).sort();

/** A clone one commit ahead of its remote, with a staged-to-be change and a new file, and a remote branch it has not fetched. */
function makeFixture() {
  const origin = relay.tempDir('origin');
  git(origin, 'init', '-q', '--bare', '-b', 'main');
  const seed = relay.tempDir('seed');
  git(seed, 'clone', '-q', origin, '.');
  commitAll(relay, seed, { '.gitignore': 'build/\n', '.gitattributes': '* text=auto\n', 'README.md': 'hello\n' }, 'initial');
  git(seed, 'push', '-q', 'origin', 'main');
  const repo = relay.tempDir('workspace');
  git(repo, 'clone', '-q', origin, '.');
  commitFile(relay, repo, 'local.txt', 'local\n', 'local work to push');
  git(seed, 'push', '-q', 'origin', 'main:topic');
  writeFiles(repo, { 'README.md': 'edited\n', 'notes.md': 'notes\n' });
  return { origin, repo };
}

const palette = (page) => page.getByTestId('command-palette');
const paletteInput = (page) => palette(page).locator('[cmdk-input]');
const branchPicker = (page) => page.getByRole('dialog', { name: catalogueText('en', 'repoToolbar.branchDropdown.ariaLabel') });
const modal = (page) => page.locator('[role="dialog"][aria-modal="true"]');

async function blur(page) {
  await page.evaluate(() => (document.activeElement instanceof HTMLElement ? document.activeElement.blur() : undefined));
}

/** Opens the palette with Ctrl+K, types the words and runs the selected item once it is the one titled so. */
async function runFromPalette(page, words, title) {
  await page.keyboard.press('Control+K');
  await paletteInput(page).waitFor();
  await page.keyboard.type(words);
  const selected = palette(page).locator('[cmdk-item][data-selected="true"]');
  await eventually(
    () => selected.innerText().catch(() => ''),
    (text) => text.split('\n')[0] === title,
  );
  await page.keyboard.press('Enter');
  await palette(page).waitFor({ state: 'detached' });
}

const en = (id) => catalogueText('en', id);

describe('keyboard and palette on the real core', { skip }, () => {
  before(async () => {
    mkdirSync(shots, { recursive: true });
    relay = await startRelay();
    browser = await launchBrowser();
    app = await startPageServer(dist, { policyTransform: relayPolicy(relay) });
    fixture = makeFixture();
    session = await openPage(browser, { viewport: { width: 1440, height: 900 } });
    await installRelayBridge(session.page, relay);
    const { page } = session;
    await page.goto(`${app.origin}/?locale=en`);
    await page.getByTestId('repo-picker-trigger').click();
    await page.getByTestId('picker-path').fill(fixture.repo);
    await page.getByTestId('picker-submit').click();
    await waitOrSay(page, page.getByTestId('repo-toolbar'), { what: 'the repository toolbar', relay });
    await waitOrSay(page, page.locator('[data-testid="section-unstaged"]').getByText('notes.md'), { what: 'the unstaged notes.md', relay });
  });
  after(async () => {
    await session?.context.close();
    await browser?.close();
    await app?.close();
    await relay?.close();
  });

  it('a query of two words finds the command in any word order and case', async () => {
    const { page } = session;
    await blur(page);
    await page.keyboard.press('/');
    await paletteInput(page).waitFor();
    for (const query of ['switch review', 'REVIEW mode', 'rows compact']) {
      await paletteInput(page).fill(query);
      const items = await palette(page).locator('[cmdk-item]').allInnerTexts();
      assert.ok(items.length > 0, `"${query}" finds something`);
      for (const item of items) {
        for (const word of query.toLowerCase().split(' ')) assert.ok(item.toLowerCase().includes(word), `"${item}" holds "${word}"`);
      }
    }
    await paletteInput(page).fill('review switch');
    await page.keyboard.press('Enter');
    await page.locator('[data-stage="review"]').waitFor({ state: 'attached' });
    await palette(page).waitFor({ state: 'detached' });
  });

  it('runs the toolbar and change-list actions by name: fetch, stage all, unstage all, push, pull', async () => {
    const { page } = session;
    await runFromPalette(page, 'fetch remote refs', en('repoToolbar.action.fetch'));
    await eventually(
      () => git(fixture.repo, 'branch', '-r'),
      (text) => text.includes('origin/topic'),
    );

    await runFromPalette(page, 'stage all', en('app.scm.stageAll'));
    await eventually(
      () => lines(git(fixture.repo, 'diff', '--cached', '--name-only')),
      (names) => names.join() === 'README.md,notes.md',
    );
    await page.locator('[data-testid="section-staged"]').getByText('notes.md').waitFor();

    await runFromPalette(page, 'unstage all', en('app.scm.unstageAll'));
    await eventually(
      () => git(fixture.repo, 'diff', '--cached', '--name-only'),
      (text) => text === '',
    );

    await runFromPalette(page, 'push', en('repoToolbar.action.push'));
    const head = git(fixture.repo, 'rev-parse', 'HEAD').trim();
    await eventually(
      () => git(fixture.origin, 'rev-parse', 'refs/heads/main').trim(),
      (tip) => tip === head,
    );

    // The push is in git before the toolbar is done with it, and a busy toolbar refuses a pull:
    // the palette's pull is asked for once the button is offered again.
    const pullButton = page
      .getByTestId('repo-toolbar')
      .getByRole('button', { name: en('repoToolbar.action.pull') })
      .first();
    await eventually(
      () => pullButton.isEnabled(),
      (enabled) => enabled,
    );
    // Pull asks first, as its button does.
    await runFromPalette(page, 'pull', en('repoToolbar.action.pull'));
    await modal(page).waitFor();
    await page.keyboard.press('Escape');
    await modal(page).waitFor({ state: 'detached' });
  });

  it('Escape closes the topmost of palette and branch picker, also with the focus outside the palette', async () => {
    const { page } = session;
    await page.getByTestId('branch-button').click();
    await branchPicker(page).waitFor();
    await page.keyboard.press('Escape');
    await branchPicker(page).waitFor({ state: 'detached' });

    await page.getByTestId('branch-button').click();
    await branchPicker(page).waitFor();
    await page.keyboard.press('Control+K');
    await paletteInput(page).waitFor();
    await page.keyboard.press('Escape');
    await palette(page).waitFor({ state: 'detached' });
    assert.equal(await branchPicker(page).isVisible(), true, 'the picker under the palette stays');
    await page.keyboard.press('Escape');
    await branchPicker(page).waitFor({ state: 'detached' });

    // A click on a group heading takes the focus out of the palette's field.
    await page.keyboard.press('Control+K');
    await palette(page).locator('[cmdk-group-heading]').first().click();
    assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('cmdk-input')), false);
    await page.keyboard.press('Escape');
    await palette(page).waitFor({ state: 'detached' });
  });

  it('"/" opens nothing while a dialog is open; the dialog keeps the typing and Escape closes it', async () => {
    const { page } = session;
    await page.getByRole('button', { name: catalogueText('en', 'repoToolbar.action.stash'), exact: true }).click();
    const dialog = modal(page);
    await dialog.waitFor();
    await dialog.locator('button').last().focus();
    await page.keyboard.press('/');
    await page.keyboard.press('Control+K');
    assert.equal(await palette(page).count(), 0, 'no palette behind the dialog');
    const field = dialog.locator('input[type="text"], input:not([type])').first();
    await field.focus();
    await page.keyboard.type('wip/keys');
    assert.equal(await field.inputValue(), 'wip/keys');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await palette(page).count(), 0);
  });

  for (const locale of ['en', 'ja', 'ar']) {
    it(`${locale}: the palette lists the repository's actions in the locale`, async () => {
      const { page } = session;
      // Chosen the way a user does, in the general settings; the repository stays open.
      await page.locator('button[data-mode="settings"]').click();
      await page.locator('[data-testid="side-panel"] nav button').first().click();
      await page.locator('select:has(option[value="zz-pseudo"])').selectOption(locale);
      await page.waitForFunction((dir) => document.documentElement.dir === dir, locale === 'ar' ? 'rtl' : 'ltr');
      await page.locator('button[data-mode="code"]').click();
      await page.getByTestId('repo-toolbar').waitFor();
      await blur(page);
      await page.keyboard.press('Control+K');
      await paletteInput(page).waitFor();
      await palette(page).getByText(catalogueText(locale, 'app.command.group.repository'), { exact: true }).waitFor();
      await paletteInput(page).fill(catalogueText(locale, 'app.scm.stageAll'));
      await palette(page).locator('[cmdk-item]').first().waitFor();
      assert.equal(await palette(page).locator('[cmdk-item]').first().innerText(), catalogueText(locale, 'app.scm.stageAll'));
      await paletteInput(page).fill('');
      await page.screenshot({ path: `${shots}/palette-${locale}.png` });
      await page.keyboard.press('Escape');
      await palette(page).waitFor({ state: 'detached' });
    });
  }
});
