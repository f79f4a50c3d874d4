// The commit panel and composer on the test page over a scripted bridge: what each gesture sends,
// the drop rules, the discard confirmation, the commit with its template, and how the panel reads
// in light, dark and right-to-left pages.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/commit', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist });

async function openCommitSheet({ locale, colorScheme } = {}) {
  const session = await suite.open(colorScheme ? { colorScheme } : {});
  const { page } = session;
  await page.goto(`${suite.harness.origin}/?sheet=commit${locale ? `&locale=${locale}` : ''}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  await page.locator('[data-testid="change-row"]').first().waitFor();
  await page.waitForFunction(() => document.querySelector('[data-testid="commit-subject"]')?.value === 'Subject from template');
  return page;
}

const row = (page, path, staged) => page.locator(`[data-testid="change-row"][data-path="${path}"][data-staged="${staged}"]`);
const mutating = (page) =>
  page.evaluate(() =>
    window.commitSheet.calls.filter((call) => /^rpc_(stage|unstage|git_|repo_delete)/.test(call.name)).map(({ name, args }) => ({ name, args })),
  );
const forget = (page) => page.evaluate(() => (window.commitSheet.calls.length = 0));

async function pointerDrag(page, from, to, steps = 8) {
  const start = await from.boundingBox();
  const end = await to.boundingBox();
  await page.mouse.move(start.x + 40, start.y + start.height / 2);
  await page.mouse.down();
  await page.mouse.move(end.x + end.width / 2, end.y + end.height / 2, { steps });
  await page.mouse.up();
}

describe('commit panel', () => {
  it('stages and unstages exactly the file named, by double click, button and drag', async () => {
    const page = await openCommitSheet();
    assert.equal(await page.locator('img').count(), 0);
    assert.ok((await page.locator('[data-testid="section-staged"]').innerText()).includes('src/<img src=x onerror=alert(1)>.ts'));
    assert.ok((await row(page, 'assets/logo.png', 'true').innerText()).includes('BIN'));
    await page.screenshot({ path: `${shots}/commit-panel-light.png` });

    await row(page, '-n', 'false').dblclick();
    await row(page, '-n', 'true').waitFor();
    await page.getByText('File staged.').waitFor();

    await row(page, 'a b.txt', 'false').hover();
    await page.getByRole('button', { name: 'Stage a b.txt', exact: true }).click();
    await row(page, 'a b.txt', 'true').waitFor();

    await pointerDrag(page, row(page, 'pages/[id].tsx', 'false'), page.locator('[data-testid="section-staged"]'));
    await row(page, 'pages/[id].tsx', 'true').waitFor();

    await pointerDrag(page, row(page, 'pages/[id].tsx', 'true'), page.locator('[data-testid="section-unstaged"]'));
    await row(page, 'pages/[id].tsx', 'false').waitFor();

    assert.deepEqual(await mutating(page), [
      { name: 'rpc_stage', args: { repoId: 'sheet', paths: ['-n'] } },
      { name: 'rpc_stage', args: { repoId: 'sheet', paths: ['a b.txt'] } },
      { name: 'rpc_stage', args: { repoId: 'sheet', paths: ['pages/[id].tsx'] } },
      { name: 'rpc_unstage', args: { repoId: 'sheet', paths: ['pages/[id].tsx'] } },
    ]);
  });

  it('ignores drops on the section a row came from, foreign text, and moves under 6 px', async () => {
    const page = await openCommitSheet();
    await forget(page);
    await pointerDrag(page, row(page, '-n', 'false'), page.locator('[data-testid="section-unstaged"] header'));
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.setData('text/plain', '-n');
      const zone = document.querySelector('[data-testid="section-staged"]');
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      const forged = new DataTransfer();
      forged.setData('application/json', JSON.stringify({ paths: ['not-a-change.txt'], isStaged: false }));
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: forged, bubbles: true, cancelable: true }));
    });
    // A press that moves a little is a click: it opens the diff and stages nothing.
    const box = await row(page, 'a b.txt', 'false').boundingBox();
    await page.mouse.move(box.x + 40, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 43, box.y + 10);
    await page.mouse.up();
    await page.locator('[data-testid="diff-overlay"], [data-testid="diff-panel"]').first().waitFor();
    assert.equal(await row(page, 'a b.txt', 'false').getAttribute('data-active'), 'true');
    assert.deepEqual(await mutating(page), []);
  });

  it('discards one file only after the explicit confirmation; Escape closes the dialog before the diff', async () => {
    const page = await openCommitSheet();
    await row(page, 'a b.txt', 'false').focus();
    await page.keyboard.press('Enter');
    await page.locator('[data-testid="diff-panel"]').waitFor();
    await row(page, 'pages/über.md', 'false').hover();
    await page.getByRole('button', { name: 'Discard pages/über.md', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Delete untracked file from disk').waitFor();
    await page.screenshot({ path: `${shots}/commit-discard-dialog.png` });
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await page.locator('[data-testid="diff-panel"]').count(), 1, 'the diff stays until a second Escape');
    assert.deepEqual(await mutating(page), []);

    await row(page, '-n', 'false').hover();
    await page.getByRole('button', { name: 'Discard -n', exact: true }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Discard file' }).click();
    await page.getByText('Unstaged file discarded.').waitFor();
    assert.deepEqual(await mutating(page), [{ name: 'rpc_git_restore_paths', args: { repoId: 'sheet', paths: ['-n'], staged: false, worktree: true } }]);
  });

  it('commits the typed message with its options, keeps it when the commit fails, and warns on a detached HEAD', async () => {
    const page = await openCommitSheet();
    assert.equal(await page.locator('[data-testid="commit-description"]').inputValue(), 'Why:');
    assert.equal(await page.getByLabel('Sign', { exact: true }).isChecked(), false, 'signing follows the repository configuration');
    await page.locator('[data-testid="dirty-submodules"]').getByText('vendor/lib').first().waitFor();

    await page.locator('[data-testid="commit-subject"]').fill('Keep <img src=x onerror=alert(1)>');
    await page.locator('[data-testid="commit-description"]').fill('Body text');
    await page.evaluate(() => (window.commitSheet.failCommit = 'error: pre-commit hook failed'));
    await page.getByTestId('commit-button').click();
    await page.getByRole('dialog').waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('[data-testid="commit-subject"]').inputValue(), 'Keep <img src=x onerror=alert(1)>');
    assert.equal(await page.locator('[data-testid="commit-description"]').inputValue(), 'Body text');

    await page.getByLabel('Sign-off (DCO)').check();
    await forget(page);
    await page.getByTestId('commit-button').click();
    await page.getByText('Commit created.').waitFor();
    assert.deepEqual(await mutating(page), [
      {
        name: 'rpc_git_commit',
        args: { repoId: 'sheet', message: 'Keep <img src=x onerror=alert(1)>', description: 'Body text', amend: false, sign: false, signoff: true },
      },
    ]);
    assert.equal(await page.locator('[data-testid="commit-subject"]').inputValue(), 'Subject from template', 'the template returns after a commit');

    await page.evaluate(() => window.commitSheet.setHead('4b825dc642cb6eb9a060e54bf8d69288fbee4904'));
    await page.getByText('Detached HEAD').waitFor();
    await page.screenshot({ path: `${shots}/commit-panel-detached.png` });
  });

  it('reads in dark and right-to-left pages, as a tree too', async () => {
    const dark = await openCommitSheet({ colorScheme: 'dark' });
    await dark.evaluate(() => window.harness.setTheme('dark'));
    await dark.getByRole('button', { name: 'Show changes as tree' }).click();
    await dark.locator('[data-testid="tree-folder"]').first().waitFor();
    await dark.screenshot({ path: `${shots}/commit-panel-dark-tree.png` });

    const page = await openCommitSheet({ locale: 'ar' });
    assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
    const pathSpan = row(page, 'pages/[id].tsx', 'false').locator('span[dir="ltr"]').first();
    assert.equal(await pathSpan.innerText(), 'pages/[id].tsx');
    await page.screenshot({ path: `${shots}/commit-panel-ar.png` });
  });
});
