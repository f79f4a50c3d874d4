// The repository toolbar, the checkout decision and the merge tools on the test page over a
// scripted bridge: what each decision sends, what it refuses to send, and how the views read in
// light, dark and right-to-left pages.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { browserSuite } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/commit', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: 60_000 }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist }, { checkPageErrors: false });

async function openSheet(locale) {
  const session = await suite.open({});
  const { page } = session;
  await page.goto(`${suite.harness.origin}/?sheet=workspace${locale ? `&locale=${locale}` : ''}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  await page.locator('[data-testid="divergence"]').waitFor();
  return page;
}

const sent = (page, pattern) => page.evaluate((source) => window.workspaceSheet.calls.filter((call) => new RegExp(source).test(call.name)), pattern);

describe('repository toolbar and checkout decision', () => {
  it('shows divergence and counts, and pulls with rebase after the confirmation', async () => {
    const page = await openSheet();
    assert.equal(await page.getByTestId('divergence').innerText(), '+2/-3');
    assert.equal(await page.getByTestId('pull-badge').innerText(), '3');
    assert.equal(await page.getByTestId('push-badge').innerText(), '2');
    assert.equal(await page.getByTestId('toolbar-status').innerText(), 'Worktree modified');
    await page.getByRole('button', { name: /^Pull/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Pull from upstream').waitFor();
    await dialog.getByText('1 modified entries').waitFor();
    await dialog.getByLabel(/Rebase instead of merge/).check();
    await page.screenshot({ path: `${shots}/toolbar-pull-dialog.png` });
    await dialog.getByRole('button', { name: 'Pull', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual((await sent(page, '^rpc_git_pull$')).map((call) => call.args), [{ repoId: 'sheet', rebase: true, enableHooks: true }]);
  });

  it('lists no remote HEAD, and a diverged branch is only switched to, never merged', async () => {
    const page = await openSheet();
    await page.getByTestId('branch-button').click();
    await page.locator('[data-testid="branch-option"][data-ref="refs/remotes/origin/dev"]').waitFor();
    assert.equal(await page.locator('[data-testid="branch-option"][data-ref="refs/remotes/origin/HEAD"]').count(), 0);
    await page.screenshot({ path: `${shots}/toolbar-branches.png` });
    await page.locator('[data-testid="branch-option"][data-ref="refs/remotes/origin/dev"]').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Cannot Fast-Forward').waitFor();
    await dialog.getByTestId('checkout-alternatives').waitFor();
    await page.screenshot({ path: `${shots}/checkout-diverged.png` });
    await dialog.getByRole('button', { name: 'Checkout branch only' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(
      (await sent(page, '^rpc_(repo_checkout|git_merge)$')).map((call) => [call.name, call.args.target ?? call.args.source]),
      [['rpc_repo_checkout', 'refs/heads/dev']],
    );
  });
});

describe('merge tools', () => {
  it('resolves by side, refuses a draft with markers, and aborts only after the decision', async () => {
    const page = await openSheet();
    await page.evaluate(() => window.workspaceSheet.startConflict());
    await page.getByTestId('merge-tools').waitFor();
    assert.equal(await page.getByTestId('conflict-summary').innerText(), '0 / 2 Resolved');
    assert.equal(await page.getByTestId('conflict-continue').isDisabled(), true);
    assert.equal(await page.locator('img').count(), 0);
    assert.ok((await page.getByTestId('side-theirs').innerText()).includes('<img src=x onerror=alert(1)>'));
    await page.screenshot({ path: `${shots}/merge-tools-light.png` });

    await page.getByTestId('side-theirs').click();
    await page.getByText('1 / 2 Resolved').waitFor();
    assert.deepEqual((await sent(page, '^rpc_git_resolve_conflict_file$')).map(({ args }) => [args.path, args.side, args.mergedContent ?? null]), [['src/app.ts', 'theirs', null]]);
    await page.getByRole('heading').filter({ hasText: 'Merge Conflicts' }).waitFor();
    await page.locator('[data-testid="merge-flow"]').getByText('docs/a b.md').waitFor();

    await page.getByRole('button', { name: 'Manual Edit' }).click();
    await page.getByTestId('manual-editor').getByText('This draft still contains Git conflict markers', { exact: false }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Apply Manual Resolution' }).isDisabled(), true);

    await page.getByTestId('conflict-abort').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByText('Review what Ostrel will discard before abandoning the current conflict path.').waitFor();
    await page.screenshot({ path: `${shots}/merge-tools-abort.png` });
    await dialog.getByRole('button', { name: 'Abort Merge' }).click();
    await page.getByTestId('merge-tools').waitFor({ state: 'detached' });
    assert.equal((await sent(page, '^rpc_git_abort_conflict_operation$')).length, 1);
    assert.equal((await sent(page, '^rpc_git_continue_conflict_operation$')).length, 0);
  });

  it('reads in dark and right-to-left pages', async () => {
    const page = await openSheet('ar');
    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.evaluate(() => window.workspaceSheet.startConflict());
    await page.getByTestId('merge-tools').waitFor();
    const path = page.locator('[data-testid="conflict-row"][data-path="docs/a b.md"] span[dir="ltr"]');
    assert.equal(await path.innerText(), 'docs/a b.md');
    await page.screenshot({ path: `${shots}/merge-tools-dark-ar.png` });
  });
});
