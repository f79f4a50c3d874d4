// The repository toolbar, the checkout decision and the merge tools on the test page over a
// scripted bridge: what each decision sends, what it refuses to send, and how the views read in
// light, dark and right-to-left pages.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, settled } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/commit', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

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
    assert.deepEqual(
      (await sent(page, '^rpc_git_pull$')).map((call) => call.args),
      [{ repoId: 'sheet', rebase: true, enableHooks: true }],
    );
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
    assert.deepEqual(
      (await sent(page, '^rpc_git_resolve_conflict_file$')).map(({ args }) => [args.path, args.side, args.mergedContent ?? null]),
      [['src/app.ts', 'theirs', null]],
    );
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

describe('three-way lens', () => {
  const draft = (page) => page.getByTestId('lens-draft').inputValue();
  const resolves = async (page) => (await sent(page, '^rpc_git_resolve_conflict_file$')).map(({ args }) => [args.path, args.side, args.mergedContent ?? null]);

  async function dragBlock(page, side, toFraction) {
    const block = page.getByTestId(`lens-block-${side}`);
    await block.scrollIntoViewIfNeeded();
    const box = await block.boundingBox();
    const width = page.viewportSize().width;
    await page.mouse.move(box.x + 20, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y + box.height / 2, { steps: 3 });
    await page.mouse.move(width * toFraction, box.y + box.height / 2, { steps: 8 });
    await page.mouse.up();
  }

  it('marks the block in each pane, scrolls the panes together, and builds drafts without writing', async () => {
    const page = await openSheet();
    await page.evaluate(() => window.workspaceSheet.startConflict(true));
    await page.getByRole('button', { name: 'Open 3-way lens' }).click();
    const lens = page.getByTestId('semantic-merge');
    await lens.waitFor();
    assert.equal(await page.getByTestId('lens-strategy').innerText(), 'Semantic alignment');
    assert.equal(await page.locator('img').count(), 0);
    for (const side of ['left', 'center', 'right'])
      assert.deepEqual(
        await page
          .getByTestId(`lens-block-${side}`)
          .locator('[data-line]')
          .evaluateAll((rows) => rows.map((row) => row.dataset.line)),
        ['30'],
      );
    assert.ok((await page.getByTestId('lens-block-right').innerText()).includes('<img src=x onerror=alert(1)>'));
    await page.screenshot({ path: `${shots}/lens-light.png` });

    // Scrolling one pane moves the other two; a 1 px move of another pane moves nothing.
    const tops = () => page.evaluate(() => ['left', 'center', 'right'].map((side) => document.querySelector(`[data-testid="lens-scroll-${side}"]`).scrollTop));
    await page.getByTestId('lens-scroll-left').evaluate((pane) => {
      pane.scrollTop = 200;
    });
    await page.waitForFunction(() => document.querySelector('[data-testid="lens-scroll-right"]').scrollTop === 200);
    assert.deepEqual(await tops(), [200, 200, 200]);
    await settled(page);
    await page.getByTestId('lens-scroll-center').evaluate((pane) => {
      pane.scrollTop = 201;
    });
    await settled(page);
    assert.deepEqual(await tops(), [200, 201, 200]);
    await page.getByTestId('lens-scroll-left').evaluate((pane) => {
      pane.scrollTop = 0;
    });
    await page.waitForFunction(() => document.querySelector('[data-testid="lens-scroll-center"]').scrollTop === 0);

    // Picked lines go in line order, whatever order they were picked in.
    const center = page.getByTestId('lens-pane-center');
    await center.locator('[data-line="3"]').click();
    await center.locator('[data-line="1"]').click();
    assert.equal(await center.locator('[data-line="3"]').getAttribute('aria-pressed'), 'true');
    await page.getByRole('button', { name: 'Add current lines (2)' }).waitFor();
    await page.getByRole('button', { name: 'Compose selected' }).click();
    assert.equal(await draft(page), 'line 1\nline 3\n');

    // A drag released outside the middle third snaps back; inside it takes that block.
    await dragBlock(page, 'right', 0.2);
    assert.equal(await draft(page), 'line 1\nline 3\n');
    assert.equal(await page.getByTestId('lens-block-right').evaluate((card) => getComputedStyle(card).opacity), '1');
    await dragBlock(page, 'right', 0.5);
    assert.ok(!(await draft(page)).includes('line 30\n'));
    assert.ok((await draft(page)).startsWith('line 1\nline 2\n'));
    assert.ok((await draft(page)).includes('<img src=x onerror=alert(1)>\n'));
    await page.getByText('Incoming block prepared as the manual merge result. Review it, then apply.').waitFor();
    assert.deepEqual(await resolves(page), []);

    // Reset brings the markers back and apply refuses them.
    await page.getByRole('button', { name: 'Reset draft' }).click();
    await page.getByTestId('lens-editor').getByText('marker before staging the manual result.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Apply manual result' }).isDisabled(), true);
    await page.screenshot({ path: `${shots}/lens-markers.png` });

    await page.getByRole('button', { name: 'Exclude incoming block' }).click();
    const current = await draft(page);
    assert.ok(current.includes('ours 30\n'));
    await page.getByRole('button', { name: 'Apply manual result' }).click();
    await page.getByText('Manual resolution staged for the selected conflict.').waitFor();
    assert.deepEqual(await resolves(page), [['src/app.ts', 'manual', current]]);

    // The next file has no semantic parser; a whole side writes at once.
    await lens.getByText('Makefile').waitFor();
    assert.equal(await page.getByTestId('lens-strategy').innerText(), 'Text fallback');
    const blockLines = (side) =>
      page
        .getByTestId(`lens-block-${side}`)
        .locator('[data-line]')
        .evaluateAll((rows) => rows.map((row) => row.dataset.line));
    assert.deepEqual([await blockLines('left'), await blockLines('center'), await blockLines('right')], [['2'], ['2'], ['2']]);
    await page.getByRole('button', { name: /Use incoming version/ }).click();
    await page.getByText('2 / 2 Resolved').waitFor();
    assert.deepEqual((await resolves(page)).at(-1), ['Makefile', 'theirs', null]);
    assert.equal(await page.getByRole('button', { name: /Incoming selected/ }).getAttribute('aria-pressed'), 'true');
    await page.getByRole('button', { name: 'Back to conflict flow' }).click();
    await page.getByTestId('merge-flow').waitFor();
  });

  it('copies the three versions, and the draft, to the clipboard', async () => {
    const page = await openSheet();
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.harness.origin });
    await page.evaluate(() => window.workspaceSheet.startConflict(true));
    await page.getByTestId('conflict-open-lens').click();
    await page.locator('[data-testid="conflict-row"][data-path="Makefile"]').click();
    await page.getByTestId('semantic-merge').getByText('Makefile').first().waitFor();
    await page.getByRole('button', { name: 'Copy 3-way context' }).click();
    await page.getByText('Three-way conflict context copied.').waitFor();
    assert.equal(
      await page.evaluate(() => navigator.clipboard.readText()),
      [
        'Path: Makefile',
        'Operation: merge',
        '',
        '=== BASE (Base revision) ===',
        'all:\n\tcc a.c',
        '',
        '=== CURRENT (Ann) ===',
        'all:\n\tcc -O2 a.c',
        '',
        '=== INCOMING (Bo) ===',
        'all:\n\tclang a.c',
        '',
      ].join('\n'),
    );
    await page.getByRole('button', { name: 'Exclude current block' }).click();
    await page.getByRole('button', { name: 'Copy result' }).click();
    await page.getByText('Manual merge result copied.').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'all:\n\tclang a.c\n');
    assert.deepEqual(await sent(page, '^rpc_git_resolve_conflict_file$'), []);
  });

  it('reads in dark and right-to-left pages', async () => {
    for (const [locale, theme, name] of [
      [undefined, 'dark', 'lens-dark'],
      ['ar', undefined, 'lens-ar'],
    ]) {
      const page = await openSheet(locale);
      if (theme) await page.evaluate((value) => window.harness.setTheme(value), theme);
      await page.evaluate(() => window.workspaceSheet.startConflict(true));
      await page.getByTestId('merge-tools').waitFor();
      await page.getByTestId('conflict-open-lens').click();
      await page.getByTestId('semantic-merge').waitFor();
      await page.getByTestId('lens-pane-center').locator('[data-line="29"]').click();
      assert.equal(await page.getByTestId('lens-block-center').locator('span[dir="ltr"]').innerText(), 'ours 30');
      // Code reads left to right in every page: the line number stays left of the line.
      const [number, text] = await page
        .getByTestId('lens-pane-center')
        .locator('[data-line="29"] span')
        .evaluateAll((spans) => spans.map((span) => span.getBoundingClientRect().left));
      assert.ok(number < text);
      await page.screenshot({ path: `${shots}/${name}.png` });
    }
  });
});
