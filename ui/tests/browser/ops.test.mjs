// The restore point dialog, the repository picker and the fleet, operations and review stages on
// the test page over a scripted bridge: that undo never acts on a restore point the user has not
// seen, that the size check sends the token only to the forge and keeps it nowhere, that a clone
// failure never shows a URL's password, that forge text stays text and that only http(s) links
// open, and how each view reads in light, dark and right-to-left.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { describe, it as nodeIt } from 'node:test';
import { fileURLToPath } from 'node:url';
import { TEST_LIMIT_MS, browserSuite, dropOnSparseInclude, settled } from './browser.mjs';

const harnessDist = fileURLToPath(new URL('../../build/harness', import.meta.url));
const shots = fileURLToPath(new URL('../../build/screenshots/ops', import.meta.url));
const it = (name, fn) => nodeIt(name, { timeout: TEST_LIMIT_MS }, fn);

mkdirSync(shots, { recursive: true });
const suite = browserSuite({ harness: harnessDist });

/** The sheet's `view` in the suite's page (see browserSuite). */
async function openSheet(view, { locale, dark, clock, width = 1280, height = 900 } = {}) {
  const { page } = await suite.open({ viewport: { width, height } });
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  if (clock) await page.clock.install();
  await page.goto(`${suite.harness.origin}/?sheet=ops&view=${view}${locale ? `&locale=${locale}` : ''}`);
  await page.waitForFunction(() => document.body.dataset.harnessReady === 'true');
  if (dark) {
    await page.evaluate(() => window.harness.setTheme('dark'));
    await page.waitForFunction(() => document.documentElement.classList.contains('dark'));
    // Colour transitions finish before screenshots.
    await settled(page);
  }
  return { page, consoleLines };
}

const calls = (page, name) => page.evaluate((wanted) => window.opsSheet.calls.filter((call) => call.name === wanted), name);

describe('restore point dialog', () => {
  it('shows the restore point as text, refuses an undo once another operation recorded a newer one, then acts on the one shown', async () => {
    const { page } = await openSheet('restore');
    const dialog = page.locator('[data-testid="restore-point-dialog"]');
    await dialog.waitFor();
    await page.screenshot({ path: `${shots}/restore-light.png` });
    assert.equal(await page.locator('[role="dialog"] img').count(), 0);
    assert.ok((await page.locator('[data-testid="restore-tile-operation"]').innerText()).includes('<img src=x onerror=alert(1)>'));
    assert.equal(await page.locator('[data-history-row]').count(), 3);
    assert.equal(await page.locator('[data-history-row][data-current="true"]').count(), 1);
    assert.equal(await page.locator('[data-testid="restore-undo"]').innerText(), 'Undo hard reset');

    // Another operation through the harness while the dialog is open.
    await page.evaluate(() => {
      window.opsSheet.latest = {
        operation: 'merge',
        branch_ref: 'refs/heads/main',
        before_commit: '2222222eeee',
        after_commit: '7777777ffff',
        created_at: 1765000500,
        can_undo: true,
        can_redo: false,
      };
    });
    await page.locator('[data-testid="restore-undo"]').click();
    await page.locator('[data-testid="restore-notice"][data-notice="newer"]').waitFor();
    assert.equal((await calls(page, 'rpc_undo_latest_rebase')).length, 0);
    assert.equal(await page.locator('[data-testid="restore-undo"]').innerText(), 'Undo merge');

    await page.locator('[data-testid="restore-undo"]').click();
    await page.locator('[data-testid="restore-redo"]').waitFor();
    assert.equal((await calls(page, 'rpc_undo_latest_rebase')).length, 1);
    assert.ok((await page.locator('[data-testid="restore-recovery"]').innerText()).includes('Redo is available'));
    await page.locator('[data-testid="restore-redo"]').click();
    await page.locator('[data-testid="restore-undo"]').waitFor();
    assert.equal((await calls(page, 'rpc_redo_latest_rebase')).length, 1);
  });

  for (const [name, options] of [
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`reads in ${name}`, async () => {
      const { page } = await openSheet('restore', { ...options });
      await page.locator('[data-testid="restore-point-dialog"]').waitFor();
      await page.screenshot({ path: `${shots}/restore-${name}.png` });
    });
  }
});

describe('repository picker clone form', () => {
  it('estimates the size with the token sent only to the forge API and kept nowhere', async () => {
    const { page, consoleLines } = await openSheet('picker');
    const seen = [];
    await page.route('https://api.github.com/**', (route) => {
      seen.push({ url: route.request().url(), headers: route.request().headers() });
      route.fulfill({ status: 200, contentType: 'application/json', headers: { 'Access-Control-Allow-Origin': '*' }, body: JSON.stringify({ size: 300000 }) });
    });
    await page.locator('[data-testid="clone-url"]').fill('https://github.com/acme/tool.git');
    await page.locator('[data-testid="clone-browse"]').click();
    await page.waitForFunction(() => document.querySelector('[data-testid="clone-parent"]').value === '/home/ada/src');
    assert.equal(await page.locator('[data-testid="clone-final-path"]').innerText(), '/home/ada/src/tool');
    await page.locator('[data-testid="clone-readiness-label"]', { hasText: 'Saved account ready' }).waitFor();
    await page.locator('[data-testid="clone-analyze"]').click();
    await page.locator('[data-testid="clone-preflight-size"]').waitFor();
    assert.equal(await page.locator('[data-testid="clone-preflight-size"]').innerText(), '293 MB');
    assert.equal(await page.locator('[data-testid="clone-preflight-result"]').getAttribute('data-recommendation'), 'large');
    assert.equal(seen.length, 1);
    assert.equal(seen[0].url, 'https://api.github.com/repos/acme/tool');
    assert.equal(seen[0].headers.authorization, 'Bearer ghp_SHEETSECRET123');
    assert.equal(seen[0].headers.cookie, undefined);
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + document.body.innerHTML);
    assert.ok(!stored.includes('ghp_SHEETSECRET123'), 'the token reached storage or the page');
    assert.ok(!consoleLines.some((line) => line.includes('ghp_SHEETSECRET123')), 'the token reached the console');
    await page.screenshot({ path: `${shots}/picker-clone-light.png`, fullPage: true });
    await page.locator('[data-testid="clone-use-large"]').click();
    assert.equal(await page.locator('[data-testid="clone-mode-badge"]').innerText(), 'Recommended mode on');
  });

  for (const [name, answer, expected] of [
    [
      'a 404',
      (route) =>
        route.fulfill({ status: 404, contentType: 'application/json', headers: { 'Access-Control-Allow-Origin': '*' }, body: '{"message":"Not Found"}' }),
      /^Could not estimate remote size\. GitHub returned 404 .*\. Clone can still continue\.$/,
    ],
    // The forge never answers: the page clock runs past the 8 s limit.
    ['no answer', () => {}, /^Remote size preflight timed out\. Clone can still continue, and Large repository mode is still available\.$/],
  ]) {
    it(`says what went wrong when the forge API gives ${name}, with the token sent only there`, async () => {
      const { page, consoleLines } = await openSheet('picker', { clock: true });
      const seen = [];
      let reachedStub;
      const reached = new Promise((resolve) => (reachedStub = resolve));
      await page.route('https://api.github.com/**', (route) => {
        seen.push(route.request().headers());
        reachedStub();
        answer(route);
      });
      await page.locator('[data-testid="clone-url"]').fill('https://github.com/acme/tool.git');
      await page.locator('[data-testid="clone-readiness-label"]', { hasText: 'Saved account ready' }).waitFor();
      await page.locator('[data-testid="clone-analyze"]').click();
      if (name === 'no answer') {
        await page.waitForFunction(() => document.querySelector('[data-testid="clone-analyze"]')?.textContent === 'Analyzing...');
        // The request must have reached the stub before the clock runs out, or the page aborts it unseen.
        await reached;
        await page.clock.runFor(8_000);
      }
      await page.locator('[data-testid="clone-preflight-message"]').waitFor();
      assert.equal(await page.locator('[data-testid="clone-preflight-label"]').innerText(), 'Estimate unavailable');
      assert.match(await page.locator('[data-testid="clone-preflight-message"]').innerText(), expected);
      assert.equal(await page.locator('[data-testid="clone-analyze"]').isEnabled(), true, 'the check can be run again');
      assert.deepEqual(
        seen.map((headers) => headers.authorization),
        ['Bearer ghp_SHEETSECRET123'],
      );
      const kept = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + document.body.innerHTML);
      assert.ok(!kept.includes('ghp_SHEETSECRET123'), 'the token reached storage or the page');
      assert.ok(!consoleLines.some((line) => line.includes('ghp_SHEETSECRET123')), 'the token reached the console');
    });
  }

  it('refuses bad depth without calling git, and shows a clone failure without the URL password, keeping the fields', async () => {
    const { page } = await openSheet('picker');
    await page.locator('[data-testid="clone-url"]').fill('https://ada:hunter2@git.example.test/team/app.git');
    await page.locator('[data-testid="clone-parent"]').fill('/home/ada/src');
    await page.locator('[data-preset="quick"]').click();
    await page.locator('[data-testid="clone-depth"]').fill('-1');
    await page.locator('[data-testid="clone-submit"]').click();
    assert.equal(await page.locator('[data-testid="clone-error"]').innerText(), 'Shallow clone depth must be a positive number, such as 1.');
    assert.equal((await calls(page, 'rpc_clone_repo')).length, 0);

    await page.locator('[data-testid="clone-depth"]').fill('1');
    await page.locator('[data-testid="clone-folder"]').fill('taken');
    await page.locator('[data-testid="clone-submit"]').click();
    const recovery = page.getByText('destination path already exists', { exact: false });
    await recovery.first().waitFor();
    assert.ok(!(await page.content()).replace(/value="[^"]*"/g, '').includes('hunter2'), 'the URL password was shown');
    // Nothing is open: the dialog names no current ref of its own.
    const recoveryText = await page.locator('[role="dialog"]').filter({ hasText: 'destination path already exists' }).innerText();
    assert.ok(!/Current ref|Detached HEAD/.test(recoveryText), recoveryText);
    assert.equal(await page.locator('[data-testid="clone-url"]').inputValue(), 'https://ada:hunter2@git.example.test/team/app.git');
    const [clone] = await calls(page, 'rpc_clone_repo');
    assert.deepEqual(clone.args, {
      url: 'https://ada:hunter2@git.example.test/team/app.git',
      path: '/home/ada/src/taken',
      partialFilter: 'blob:none',
      shallowDepth: 1,
      recurseSubmodules: true,
    });
  });

  for (const [name, options] of [
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`reads in ${name}`, async () => {
      const { page } = await openSheet('picker', { ...options });
      await page.locator('[data-testid="clone-form"]').waitFor();
      await page.screenshot({ path: `${shots}/picker-clone-${name}.png`, fullPage: true });
    });
  }
});

describe('push recovery', () => {
  for (const [name, options, labels] of [
    ['light', {}, { current: 'Current ref', says: 'Git says' }],
    ['de', { locale: 'de' }, { current: 'Aktuelle Ref', says: 'Git meldet' }],
  ]) {
    it(`names the checked-out branch and shows what git said (${name})`, async () => {
      const { page } = await openSheet('push-recovery', options);
      const dialog = page.locator('[role="dialog"]');
      await dialog.locator('dl').waitFor();
      const rows = await dialog
        .locator('dl > div')
        .evaluateAll((nodes) => nodes.map((node) => [node.querySelector('dt')?.textContent, node.querySelector('dd')?.textContent]));
      const row = (label) => rows.find(([dt]) => dt === label)?.[1];
      assert.equal(row(labels.current), 'main');
      assert.ok(row(labels.says).startsWith('To https://github.com/acme/repo.git\n ! [rejected]'), row(labels.says));
      assert.ok(!(await dialog.innerText()).includes('status: Unknown'));
      await page.screenshot({ path: `${shots}/push-recovery-${name}.png` });
    });
  }
});

describe('fleet radar', () => {
  it('merges tabs and recents by path, refreshes open tabs and keeps a failed tab as it was', async () => {
    const { page } = await openSheet('fleet');
    await page.locator('[data-testid="fleet-table"]').waitFor();
    // "/work/APP" differs only in case on a POSIX path: a separate recent entry; "/srv/archive" is recent only.
    assert.equal(await page.locator('tr[data-entry^="recent:"]').count(), 2);
    assert.equal(
      await page
        .locator('tr[data-state="recovery"] [data-testid="fleet-observed"]')
        .innerText()
        .then((text) => /Last observed \w/.test(text)),
      true,
    );
    const lib = page.locator('tr[data-entry] >> text=lib').first();
    assert.ok(await lib.count());
    assert.ok((await page.locator('tr[data-state="behind"] [data-testid="fleet-attention"]').innerText()).startsWith('Stale: 3 behind'));
    await page.locator('[data-testid="fleet-refresh"]').click();
    await page.locator('[data-testid="fleet-message"]').waitFor();
    assert.equal(await page.locator('[data-testid="fleet-message"]').innerText(), 'lib: repository not found');
    await page.locator('tr[data-state="diverged"]').waitFor();
    assert.equal(await page.locator('tr[data-state="diverged"] [data-testid="fleet-attention"]').innerText(), 'Local: Diverged +2/-3');
    assert.ok((await page.locator('[data-testid="fleet-preflight"]').innerText()).includes('docs/a.md, docs/b.md, docs/c.md'));
    assert.equal(await page.locator('tr[data-state="behind"]').count(), 1, 'the failed tab kept its signal');
    const [radar] = await calls(page, 'rpc_repo_get_radar');
    assert.deepEqual([...radar.args.repoIds].sort(), ['r-app', 'r-docs', 'r-lib', 'r-old']);
    assert.equal(radar.args.maxConcurrency, 4);
    await page.screenshot({ path: `${shots}/fleet-light.png`, fullPage: true });
  });

  for (const [name, options] of [
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`reads in ${name}`, async () => {
      const { page } = await openSheet('fleet', { ...options });
      await page.locator('[data-testid="fleet-table"]').waitFor();
      await page.screenshot({ path: `${shots}/fleet-${name}.png`, fullPage: true });
    });
  }
});

describe('operations stage', () => {
  it('lists worktrees with the main one first and refuses a sparse drop from outside the repository', async () => {
    const { page } = await openSheet('ops');
    await page.locator('[data-testid="ops-worktree-list"]').waitFor();
    assert.deepEqual(await page.locator('[data-worktree]').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-worktree'))), [
      '/work/repo',
      '/work/repo-login',
      '/work/repo-spike',
    ]);
    assert.equal(await page.locator('[data-worktree="/work/repo"] [data-action="delete"]').count(), 0);
    assert.equal(await page.locator('[data-worktree="/work/repo"] [data-action="open"]').isDisabled(), true);

    const dropText = (text) => dropOnSparseInclude(page, text);
    await page.waitForFunction(() => document.querySelector('[data-testid="ops-sparse-include"]').value === 'docs/**');
    await dropText('# file manager\nfile:///work/repo/src/app/');
    await page.waitForFunction(() => document.querySelector('[data-testid="ops-sparse-include"]').value === 'docs/**\nsrc/app/**');
    await dropText('file:///home/ada/elsewhere/');
    await page.locator('[data-testid="ops-sparse-drop-error"]').waitFor();
    assert.equal(await page.locator('[data-testid="ops-sparse-include"]').inputValue(), 'docs/**\nsrc/app/**');
    await page.screenshot({ path: `${shots}/ops-light.png`, fullPage: true });
  });

  for (const [name, options] of [
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`reads in ${name}`, async () => {
      const { page } = await openSheet('ops', { ...options });
      await page.locator('[data-testid="ops-worktree-list"]').waitFor();
      await page.screenshot({ path: `${shots}/ops-${name}.png`, fullPage: true });
    });
  }
});

describe('operations stage during a merge', () => {
  it('lays out the conflict list, the resolver and the evidence rail, and resolves through the conflict workspace', async () => {
    const { page } = await openSheet('conflict');
    const stage = page.locator('[data-testid="ops-stage"][data-layout="conflict"]');
    await stage.waitFor();
    await page.getByTestId('conflict-summary').waitFor();
    assert.equal(await page.getByTestId('merge-tools').count(), 0, 'the merge tools cover the operations stage');
    const list = await page.getByTestId('conflict-list').boundingBox();
    const flow = await page.getByTestId('merge-flow').boundingBox();
    const rail = await page.getByTestId('ops-conflict-evidence').boundingBox();
    assert.ok(list.x + list.width <= flow.x + 1 && flow.x + flow.width <= rail.x + 1, `columns out of order: ${JSON.stringify({ list, flow, rail })}`);
    assert.equal(await page.getByRole('complementary', { name: 'Conflict evidence' }).getByText('Command Log').count(), 1);
    assert.equal(await page.locator('img').count(), 0);
    assert.equal(await page.getByTestId('conflict-summary').innerText(), '0 / 2 Resolved');
    await page.screenshot({ path: `${shots}/ops-conflict-light.png` });

    await page.getByTestId('side-theirs').click();
    await page.getByText('1 / 2 Resolved').waitFor();
    assert.deepEqual(
      (await calls(page, 'rpc_git_resolve_conflict_file')).map(({ args }) => [args.path, args.side]),
      [['src/app.ts', 'theirs']],
    );
    // The command log lists the resolution inside the rail's width: nothing scrolls sideways.
    await page.locator('[data-command="rpc_git_resolve_conflict_file"]').waitFor();
    const overflow = await page
      .getByTestId('ops-conflict-evidence')
      .evaluate((rail) =>
        [rail, ...rail.querySelectorAll('*')]
          .filter((node) => node.scrollWidth > node.clientWidth + 1 && ['auto', 'scroll'].includes(getComputedStyle(node).overflowX))
          .map((node) => `${node.tagName}.${node.className}`),
      );
    assert.deepEqual(overflow, [], 'something in the evidence rail scrolls sideways');
    const row = await page.locator('[data-command="rpc_git_resolve_conflict_file"]').boundingBox();
    assert.ok(row.x >= rail.x && row.x + row.width <= rail.x + rail.width + 1, `the log row leaves the rail: ${JSON.stringify({ rail, row })}`);
    await page.getByTestId('ops-conflict-evidence').screenshot({ path: `${shots}/ops-conflict-rail.png` });

    // Outside the operations mode the merge tools cover the stage again.
    await page.evaluate(() => window.opsSheet.setMode('code'));
    await page.getByTestId('merge-tools').waitFor();
  });

  for (const [name, options] of [
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`reads in ${name}`, async () => {
      const { page } = await openSheet('conflict', { ...options });
      await page.getByTestId('conflict-summary').waitFor();
      await page.screenshot({ path: `${shots}/ops-conflict-${name}.png` });
    });
  }
});

describe('review stage', () => {
  it('orders the inbox by risk, shows forge text as text and opens only http(s) run links', async () => {
    const { page } = await openSheet('review');
    await page.locator('[data-testid="review-inbox"]').waitFor();
    assert.deepEqual(await page.locator('[data-proposal]').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-proposal'))), [
      'p-discard',
      'p-merge',
    ]);
    await page.screenshot({ path: `${shots}/review-inbox-light.png`, fullPage: true });
    await page.locator('[data-pr="1:origin:42"]').click();
    await page.locator('[data-testid="review-detail"]').waitFor();
    await page.locator('[data-check="ci-2"]').waitFor();
    assert.equal(await page.locator('[data-testid="review-state"]').innerText(), 'Draft');
    assert.equal(await page.locator('[data-testid="review-detail"] img, [data-testid="review-detail"] b, [data-testid="review-detail"] script').count(), 0);
    assert.equal(await page.locator('[data-check="ci-2"] [data-testid="forge-link"]').count(), 0);
    assert.equal(await page.locator('[data-check="ci-2"] [data-testid="forge-link-text"]').innerText(), 'javascript:alert(1)');
    await page.locator('[data-check="ci-1"] [data-testid="forge-link"]').click();
    await page.waitForFunction(() => window.opsSheet.calls.some((call) => call.name === 'shell:open_url'));
    assert.deepEqual(
      (await calls(page, 'shell:open_url')).map((call) => call.args),
      [{ url: 'https://ci.example.test/run/1' }],
    );
    await page.screenshot({ path: `${shots}/review-detail-light.png`, fullPage: true });
  });

  it('copies from the right-click menus, keeps them on screen and shows each changed file inline between the two commits', async () => {
    const { page } = await openSheet('review', { width: 1000, height: 700 });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: suite.harness.origin });
    const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
    const menu = page.locator('[role="menu"]');

    await page.locator('[data-pr="1:origin:42"]').click({ button: 'right' });
    await menu.waitFor();
    assert.equal(await menu.getAttribute('aria-label'), 'PR #42');
    await menu.locator('[data-item="reference"]').click();
    await page.getByText('Review reference copied.').waitFor();
    assert.equal(await clipboard(), 'PR #42: Fix login \u202Egnp.exe <b>bold</b>');
    assert.equal(await menu.count(), 0);
    // Near the bottom-right corner the menu opens up and to the left of the pointer.
    await page.evaluate(
      ({ x, y }) => {
        const target = document.querySelector('[data-pr="1:origin:43"]');
        target.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y }));
      },
      { x: 995, y: 695 },
    );
    await menu.waitFor();
    const box = await menu.boundingBox();
    assert.ok(box.x + box.width <= 1000 && box.y + box.height <= 700 && box.x >= 10 && box.y >= 10, `menu off screen: ${JSON.stringify(box)}`);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });

    await page.locator('[data-pr="1:origin:42"]').click();
    await page.locator('[data-check="ci-2"]').waitFor();
    await page.locator('[data-check="ci-2"]').click({ button: 'right' });
    assert.deepEqual(
      await menu.locator('[data-item]').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('data-item'))),
      ['name'],
      'a script link is offered',
    );
    await page.mouse.down();
    await page.mouse.up();
    await page.locator('[data-check="ci-1"]').click({ button: 'right' });
    await menu.locator('[data-item="open"]').click();
    await page.waitForFunction(() => window.opsSheet.calls.some((call) => call.name === 'shell:open_url'));
    assert.deepEqual(
      (await calls(page, 'shell:open_url')).map((call) => call.args),
      [{ url: 'https://ci.example.test/run/1' }],
    );

    await page.locator('[data-comment="c1"]').click({ button: 'right' });
    await menu.locator('[data-item="body"]').click();
    await page.getByText('Comment body copied.').waitFor();
    assert.equal(await clipboard(), '<img src=x onerror=alert(1)>');

    await page.getByRole('tab', { name: 'Files (2)' }).click();
    await page.locator('[data-file="docs/guide.md"] button').click({ button: 'right' });
    await menu.locator('[data-item="stats"]').click();
    await page.getByText('File stats copied.').waitFor();
    assert.equal(await clipboard(), '+3 -0');

    await page.locator('[data-file="src/login.ts"] > button').click();
    await page.locator('[data-file="src/login.ts"] [data-testid="inline-diff"]').waitFor();
    await page.getByText('Inline diff - split').waitFor();
    assert.equal(await page.locator('[data-file="docs/guide.md"] [data-testid="inline-diff"]').count(), 0);
    const [diff] = await calls(page, 'rpc_diff_get');
    assert.deepEqual(diff.args, { repoId: 'sheet', path: 'src/login.ts', oldSha: 'abcdef0123456789', newSha: 'fedcba9876543210' });
    assert.equal(await page.locator('[data-testid="review-detail"] img').count(), 0);
    await page.getByText('File stats copied.').waitFor({ state: 'detached' });
    await page.screenshot({ path: `${shots}/review-files-light.png`, fullPage: true });
    await page.locator('[data-file="src/login.ts"] > button').click();
    await page.locator('[data-file="src/login.ts"] [data-testid="inline-diff"]').waitFor({ state: 'detached' });
  });

  for (const [name, options] of [
    ['dark', { dark: true }],
    ['ar', { locale: 'ar' }],
  ]) {
    it(`reads in ${name}`, async () => {
      const { page } = await openSheet('review', { ...options });
      await page.locator('[data-pr="1:origin:42"]').click();
      await page.locator('[data-testid="review-detail"]').waitFor();
      await page.screenshot({ path: `${shots}/review-${name}.png`, fullPage: true });
    });
  }
});
